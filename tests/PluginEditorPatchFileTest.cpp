/*
 * These tests check that a patch is written as an XML document and read back. Saving writes a
 * declaration, a blank line, a root element carrying the escaped name, one PARAM line per
 * parameter and a closing tag, all ending in CR LF. The file gets the .dulopatch extension in
 * place of whatever extension was asked for. Loading starts from a copy of the current patch and
 * overwrites only the values the file names. It reports loaded, an error text and the resulting
 * patch, whose trim comes back as 1.0.
 */
#include "PluginEditorPatchFile.h"
#include "ProcessorHarness.h"
#include "TempFolder.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{
// A patch whose values differ from one parameter to the next and are not
// short decimals.
Dulo::Patch samplePatch()
{
    // Continuous parameters get min + (max - min) / (index + 3); for example a 0..10 range at
    // index 0 gives 3.333…, so a save must write enough digits for an exact round trip. Choice
    // parameters get index % 7.
    Dulo::Patch patch;
    // The ampersand, angle brackets and quotes make the save escape them, as the root line checked
    // in SavedDocumentHasOneLinePerParameter shows.
    patch.name = "Glass & <Bells> \"1\"";
    // A trim of 3.0 lets the tests show that loading does not carry the saved trim back; it always
    // comes back as 1.0.
    patch.trim = 3.0f;
    for (const auto& row : expectedParams())
        patch.values.push_back (row.choiceText.empty() ? row.min + (row.max - row.min) / (float) (row.index + 3)
                                                       : (float) (row.index % 7));
    return patch;
}

// The current patch a load starts from: all values 0.5, another name and trim.
Dulo::Patch currentPatch()
{
    Dulo::Patch patch;
    patch.name = "Current";
    patch.trim = 0.3f;
    // Every test expects 0.5 for each parameter the file leaves out, so these values show which
    // parameters a load did not touch.
    patch.values.assign ((size_t) Dulo::numParams, 0.5f);
    return patch;
}

// Every call writes to the file name given; the name-from-file cases depend on that name, and
// reusing one name overwrites the previous case.
Dulo::PatchFileLoad loadText (const TempFolder& temp, const juce::String& fileName, const juce::String& text)
{
    const auto file = temp.dir.getChildFile (fileName);
    EXPECT_TRUE (file.replaceWithText (text));
    return Dulo::loadPatchFile (file, currentPatch());
}

juce::String document (const juce::String& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body;
}

// The bytes of a UTF-16 file: its byte-order mark, then the units.
std::string utf16File (const std::u16string& units, bool bigEndian)
{
    std::string bytes;
    // A byte-order mark U+FEFF is placed before the units. Each unit is then split into its high
    // and low byte, in that order for big-endian; for example 'A' (0x0041) becomes 0x41 0x00 in
    // little-endian.
    for (const char16_t unit : std::u16string (1, u'\xfeff') + units)
    {
        const char high = (char) (unit >> 8), low = (char) (unit & 0xff);
        bytes += bigEndian ? std::string { high, low } : std::string { low, high };
    }
    return bytes;
}
} // namespace

TEST (DuloPatchFile, SavedDocumentHasOneLinePerParameter)
{
    TempFolder temp;
    auto patch = samplePatch();
    patch.values[1] = 5.0f;
    // An empty string means success. Asking for Glass.txt writes Glass.dulopatch, and no .txt file
    // appears.
    ASSERT_EQ (juce::String(), Dulo::savePatchFile (temp.dir.getChildFile ("Glass.txt"), patch));
    const auto file = temp.dir.getChildFile ("Glass.dulopatch");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_FALSE (temp.dir.getChildFile ("Glass.txt").exists());

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.endsWith ("</DULOPatch>\r\n"));
    juce::StringArray lines;
    lines.addTokens (text, "\n", "");
    // The count is three header lines, one line per parameter, the closing tag, and one empty
    // token after the final newline. That last token is why the loop below stops one line short.
    ASSERT_EQ (3 + Dulo::numParams + 2, lines.size());
    for (int i = 0; i < lines.size() - 1; ++i)
        EXPECT_TRUE (lines[i].endsWith ("\r")) << "line " << i;
    EXPECT_EQ (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r"), lines[0]);
    EXPECT_EQ (juce::String ("\r"), lines[1]);
    EXPECT_EQ (juce::String ("<DULOPatch name=\"Glass &amp; &lt;Bells&gt; &quot;1&quot;\">\r"), lines[2]);
    EXPECT_EQ (juce::String ("</DULOPatch>\r"), lines[3 + Dulo::numParams]);

    const auto& rows = expectedParams();
    for (int i = 0; i < Dulo::numParams; ++i)
    {
        const auto& row = rows[(size_t) i];
        const auto line = lines[3 + i];
        const auto prefix = "  <PARAM id=\"" + row.id + "\" name=\"" + row.name + "\" value=\"";
        ASSERT_TRUE (line.startsWith (prefix)) << line;
        ASSERT_TRUE (line.endsWith ("\"/>\r")) << line;
        // The value text lies between the prefix and the four-character suffix `"/>\r`. Read as a
        // double and narrowed to float, it must equal the stored value exactly.
        const auto value = line.substring ((int) prefix.size(), line.length() - 4).toStdString();
        EXPECT_EQ (patch.values[(size_t) i], (float) std::stod (value)) << line;
    }
    EXPECT_TRUE (lines[4].contains ("value=\"5.0\"")) << lines[4];
}

TEST (DuloPatchFile, SaveThenLoadGivesBackThePatch)
{
    TempFolder temp;
    const auto patch = samplePatch();
    // A name with no extension also gets .dulopatch added.
    ASSERT_EQ (juce::String(), Dulo::savePatchFile (temp.dir.getChildFile ("Round"), patch));

    const auto result = Dulo::loadPatchFile (temp.dir.getChildFile ("Round.dulopatch"), currentPatch());
    ASSERT_TRUE (result.loaded);
    EXPECT_EQ (juce::String(), result.error);
    EXPECT_EQ (patch.name, result.patch.name);
    EXPECT_EQ (patch.values, result.patch.values);
    EXPECT_EQ (1.0f, result.patch.trim);
}

TEST (DuloPatchFile, SaveFailureAndNoChoice)
{
    TempFolder temp;
    // When the parent folder does not exist, the save returns this message and does not create the
    // folder.
    EXPECT_EQ (juce::String ("The patch could not be saved there."),
               Dulo::savePatchFile (temp.dir.getChildFile ("missing").getChildFile ("p"), samplePatch()));
    EXPECT_FALSE (temp.dir.getChildFile ("missing").exists());
    // A default-constructed File returns an empty string, the same as a successful save.
    EXPECT_EQ (juce::String(), Dulo::savePatchFile (juce::File(), samplePatch()));
}

TEST (DuloPatchFile, ReadingMatchesTagsLooselyAndIdsExactly)
{
    const auto& rows = expectedParams();
    // The lower-cased id case leaves parameter 0 at 0.5, so ids must match exactly, in case as
    // well.
    const juce::String id0 (rows[0].id), id3 (rows[3].id), id7 (rows[7].id);
    const auto lowerHex = juce::String (rows[0].id).toLowerCase();

    // Element names match whatever their case. An upper-case ID is ignored, so the parameter stays
    // 0.5. Once the id matches, a value attribute that is missing, spelled in another case or not
    // a number gives 0. A leading number after blanks is read, and out-of-range values are kept.
    // Exponents overflow to infinity or underflow to 0. A later duplicate wins, and elements with
    // another tag, no id or an unknown id are skipped.
    const struct
    {
        const char* what;
        juce::String body;
        int param;
        float expected;
    } cases[] = {
        { "plain", "<DULOPatch><PARAM id=\"" + id3 + "\" value=\"2.25\"/></DULOPatch>", 3, 2.25f },
        { "lower-case root", "<dulopatch><PARAM id=\"" + id3 + "\" value=\"2.25\"/></dulopatch>", 3, 2.25f },
        { "mixed-case child", "<DULOPatch><Param id=\"" + id3 + "\" value=\"1.5\"/></DULOPatch>", 3, 1.5f },
        { "upper-case attribute names", "<DULOPatch><PARAM ID=\"" + id3 + "\" VALUE=\"1.5\"/></DULOPatch>", 3, 0.5f },
        { "value attribute in another case", "<DULOPatch><PARAM id=\"" + id3 + "\" Value=\"1.5\"/></DULOPatch>", 3, 0.0f },
        { "lower-case hex digits", "<DULOPatch><PARAM id=\"" + lowerHex + "\" value=\"3\"/></DULOPatch>", 0, 0.5f },
        { "missing value", "<DULOPatch><PARAM id=\"" + id7 + "\"/></DULOPatch>", 7, 0.0f },
        { "no number", "<DULOPatch><PARAM id=\"" + id7 + "\" value=\"abc\"/></DULOPatch>", 7, 0.0f },
        { "leading number", "<DULOPatch><PARAM id=\"" + id7 + "\" value=\" 2.5abc\"/></DULOPatch>", 7, 2.5f },
        { "out of range kept", "<DULOPatch><PARAM id=\"" + id7 + "\" value=\"-40\"/></DULOPatch>", 7, -40.0f },
        { "exponent past an int", "<DULOPatch><PARAM id=\"" + id7 + "\" value=\"1e369999885\"/></DULOPatch>", 7,
          std::numeric_limits<float>::infinity() },
        { "negative exponent past an int", "<DULOPatch><PARAM id=\"" + id7 + "\" value=\"2e-3699998850\"/></DULOPatch>", 7, 0.0f },
        { "exponent with leading zeros", "<DULOPatch><PARAM id=\"" + id7 + "\" value=\"1.5e0000000000002\"/></DULOPatch>", 7, 150.0f },
        { "later wins", "<DULOPatch><PARAM id=\"" + id0 + "\" value=\"1\"/><PARAM id=\"" + id0 + "\" value=\"3\"/></DULOPatch>", 0, 3.0f },
        { "other elements skipped", "<DULOPatch><X id=\"" + id0 + "\" value=\"1\"/><PARAM value=\"2\"/><PARAM id=\"p1\" value=\"2\"/></DULOPatch>", 0, 0.5f },
        { "root only", "<DULOPatch name=\"Only\"/>", 5, 0.5f },
    };

    TempFolder temp;
    for (const auto& c : cases)
    {
        const auto result = loadText (temp, "case.dulopatch", document (c.body));
        ASSERT_TRUE (result.loaded) << c.what;
        ASSERT_EQ ((size_t) Dulo::numParams, result.patch.values.size());
        for (int i = 0; i < Dulo::numParams; ++i)
            EXPECT_EQ (i == c.param ? c.expected : 0.5f, result.patch.values[(size_t) i]) << c.what << ", param " << i;
        // The current patch's trim of 0.3 is not kept either.
        EXPECT_EQ (1.0f, result.patch.trim) << c.what;
    }
}

TEST (DuloPatchFile, NameComesFromTheRootOrTheFile)
{
    // Without a name attribute, the name is the file name minus its extension, with commas turned
    // into spaces. Given in the root, commas and the line-feed, carriage-return, tab and U+0085
    // characters each become one space. An empty name stays empty rather than falling back to the
    // file name, and surrounding blanks are kept.
    const struct
    {
        const char* fileName;
        const char* root;
        juce::String expected;
    } cases[] = {
        { "Bright Pad.dulopatch", "<DULOPatch/>", "Bright Pad" },
        { "Soft,Keys.dulopatch", "<DULOPatch/>", "Soft Keys" },
        { "x.dulopatch", "<DULOPatch name=\"A,B, C,\"/>", "A B  C " },
        { "x.dulopatch", "<DULOPatch name=\"Lead&#10;Pad&#13;&#9;Two&#x85;\"/>", "Lead Pad  Two " },
        { "x.dulopatch", "<DULOPatch name=\"\"/>", "" },
        { "x.dulopatch", "<DULOPatch name=\"  spaced  \"/>", "  spaced  " },
    };

    TempFolder temp;
    for (const auto& c : cases)
    {
        const auto result = loadText (temp, c.fileName, document (c.root));
        ASSERT_TRUE (result.loaded) << c.fileName;
        EXPECT_EQ (c.expected, result.patch.name) << c.root;
        EXPECT_EQ (currentPatch().values, result.patch.values);
    }
}

// A line break written as a character reference in the name would split the
// saved bank text's line; as a blank the patch keeps its whole name.
TEST (DuloPatchFile, NameWithALineBreakComesBackFromASavedState)
{
    TempFolder temp;
    const auto result = loadText (temp, "x.dulopatch", document ("<DULOPatch name=\"Warm&#10;Pad\"/>"));
    ASSERT_TRUE (result.loaded);

    DuloProcessor processor;
    auto bank = processor.bankPatches();
    // Slot 6's name surviving next to slot 5 shows the saved text kept each patch on its own line.
    bank.getReference (5) = result.patch;
    const auto restored = bankThroughSavedState (bank);
    ASSERT_EQ (bank.size(), restored.size());
    EXPECT_EQ (juce::String ("Warm Pad"), restored[5].name);
    EXPECT_EQ (bank[6].name, restored[6].name);
}

TEST (DuloPatchFile, OtherFilesAreRefused)
{
    TempFolder temp;
    const juce::String message ("This is not an DULO patch file.");
    // The explicit length of 20 keeps the embedded zero bytes, which a C-string constructor would
    // stop at.
    const std::string bankStart ("CcnK\0\0\1\0FBCh\0\0\0\2Dulo", 20);
    // Each text here must be refused with the same message. They include empty and non-XML text, a
    // cut-off element, a wrong root, a bank header padded with zeros, broken UTF-8, markup around
    // stray text, an entity defined in a DOCTYPE, and UTF-16 input with a lone surrogate.
    const std::string texts[] = { "", "not xml at all", "<DULOPatch><PARAM", "<?xml version=\"1.0\"?>\n<Patch name=\"x\"/>",
                                  bankStart + std::string (300, '\0'),
                                  "<DULOPatch name=\"a\xff", // a broken last UTF-8 sequence
                                  "<DULOPatch name=\"a,\xac"
                                  "b\"/>", // a stray continuation byte
                                  "<?"
                                  "?><DULOPatch name=\"\"><?"
                                  "?>7", // the input that hung the reader
                                  "<DULOPatch><!--x--><?p?><!--y-->\n7</DULOPatch>",
                                  "<!DOCTYPE d [<!ENTITY e \"ab;&c\">]><DULOPatch name=\"&e;\"/>",
                                  utf16File (u"<?"
                                             "?><DULOPatch name=\"\"><?"
                                             "?>7",
                                             false),
                                  utf16File (u"<DULOPatch name=\"\xd83c\"/>", true) }; // a lone surrogate
    const auto file = temp.dir.getChildFile ("bad.dulopatch");
    for (const auto& text : texts)
    {
        {
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            // A FileOutputStream opens an existing file for appending. Rewinding and truncating
            // stop a shorter text from keeping the tail of the previous one. Closing the inner
            // scope closes the stream before the load reads the file.
            out.setPosition (0);
            out.truncate();
            out.write (text.data(), text.size());
        }
        const auto result = Dulo::loadPatchFile (file, currentPatch());
        EXPECT_FALSE (result.loaded) << text;
        EXPECT_EQ (message, result.error) << text;
    }

    // A default File, a file that does not exist and a folder all fail with an empty error, so a
    // caller has no message to show.
    for (const auto& file : { juce::File(), temp.dir.getChildFile ("none.dulopatch"), temp.dir })
    {
        const auto result = Dulo::loadPatchFile (file, currentPatch());
        EXPECT_FALSE (result.loaded);
        EXPECT_EQ (juce::String(), result.error);
    }
}

TEST (DuloPatchFile, FilesJucesReaderTakesLoad)
{
    TempFolder temp;
    const std::string id (Dulo::paramDefs[0].id);
    // The name holds an accented letter and a character outside the Basic Multilingual Plane,
    // which takes a surrogate pair in UTF-16. The UTF-16 copy widens the id one char at a time.
    const std::string patch ("<DULOPatch name=\"Caf\xc3\xa9 \xf0\x9f\x8e\xb9\"><PARAM id=\"" + id + "\" value=\"0.25\"/></DULOPatch>");
    const std::u16string patch16 (u"<DULOPatch name=\"Caf\u00e9 \U0001f3b9\"><PARAM id=\"" + std::u16string (id.begin(), id.end())
                                  + u"\" value=\"0.25\"/></DULOPatch>");
    // Every encoding and framing here must load: a UTF-8 byte-order mark, both UTF-16 byte orders,
    // anything after a zero byte (which is ignored), "<?" inside a comment, and processing
    // instructions before the root or between its children.
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "UTF-8 with a byte-order mark", "\xef\xbb\xbf" + patch },
        { "UTF-16, little-endian", utf16File (patch16, false) },
        { "UTF-16, big-endian, with a declaration", utf16File (u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n" + patch16, true) },
        { "a trailing zero byte", patch + std::string (1, '\0') },
        { "bytes after a zero byte", patch + std::string ("\0<?p?>7\xff", 8) },
        { "<? inside a comment before the root", "<!-- saved from <?xml version=\"1.0\"?> text -->\n" + patch },
        { "instructions before the root", "<?xml version=\"1.0\"?><?style x?>\n<!--c--><?p?>" + patch },
        { "an instruction before markup", patch.substr (0, patch.find ("<PARAM")) + "<?p?> <!--c-->" + patch.substr (patch.find ("<PARAM")) },
    };
    const auto file = temp.dir.getChildFile ("odd.dulopatch");
    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));
        const auto result = Dulo::loadPatchFile (file, currentPatch());
        ASSERT_TRUE (result.loaded) << c.what;
        EXPECT_EQ (juce::String::fromUTF8 ("Caf\xc3\xa9 \xf0\x9f\x8e\xb9"), result.patch.name) << c.what;
        EXPECT_FLOAT_EQ (0.25f, result.patch.values[0]) << c.what;
        // Parameter 1 is absent from the file, so it keeps the current patch's 0.5.
        EXPECT_FLOAT_EQ (0.5f, result.patch.values[1]) << c.what;
    }
}

TEST (DuloPatchFile, AByteOrderMarkIsAllowed)
{
    TempFolder temp;
    const auto file = temp.dir.getChildFile ("bom.dulopatch");
    // The byte-order mark is followed straight by the root element, with no XML declaration.
    const std::string bytes ("\xef\xbb\xbf<DULOPatch name=\"Marked\"/>");
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    const auto result = Dulo::loadPatchFile (file, currentPatch());
    EXPECT_TRUE (result.loaded);
    EXPECT_EQ (juce::String ("Marked"), result.patch.name);
}
