/*
 * Tests saving and restoring the processor's state as a binary block. The block has a four-byte
 * magic, a little-endian count, one line of UTF-8 XML, and a trailing zero byte. The helpers build
 * such blocks, with a count that can be skewed, from any bytes; they also restore blocks, set
 * parameters the way a host does, and snapshot everything a restore may change. The tests cover
 * several areas: the layout, and byte-for-byte equality with a reference built from the parameter
 * tree plus program, trim and bank text; round trips, and the rules for reading bank lines,
 * programs and trims; rejection of damaged blocks, and tolerant reading of numbers; and telling
 * the host the restored values once after a restore that follows a program change.
 */
#include "PluginProcessor.h"
#include "ProcessorProbe.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace
{
juce::MemoryBlock savedState (DuloProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// A state block around any bytes, its count adjusted to test the reader.
juce::MemoryBlock rawBlockOf (const std::string& text, int countAdjust = 0)
{
    juce::MemoryBlock block;
    // Passing false starts the stream at the beginning of the empty block and does not append to
    // it.
    juce::MemoryOutputStream out (block, false);
    out.write ("VC2!", 4);
    // writeInt writes little-endian, as the reader expects; countAdjust lets the stored count
    // disagree with the bytes that follow.
    out.writeInt ((int) text.size() + countAdjust);
    out.write (text.data(), text.size());
    // The closing zero byte makes the block 9 bytes longer than the text: 4 for the magic, 4 for
    // the count, 1 for the zero.
    out.writeByte (0);
    // Flushing pushes every byte into the block before it is returned.
    out.flush();
    return block;
}

juce::MemoryBlock blockOf (const juce::String& xml, int countAdjust = 0)
{
    // toStdString gives the UTF-8 bytes of the string.
    return rawBlockOf (xml.toStdString(), countAdjust);
}

void restore (DuloProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

void setFromHost (juce::AudioProcessorParameter& p, float normalised)
{
    // Wrapping the change in a gesture and using setValueNotifyingHost makes it look like a host
    // edit; the value is normalised to 0 to 1.
    p.beginChangeGesture();
    p.setValueNotifyingHost (normalised);
    p.endChangeGesture();
}

// What a restore may change, to compare before and after.
struct Snapshot
{
    // These are the raw values in parameter order.
    std::vector<float> parameters;
    // Each patch name in the bank, in order, so renames and changes in the number of patches both
    // show.
    std::vector<juce::String> names;
    int program;
    float trim;
    bool modified;
    juce::String bankName;

    explicit Snapshot (DuloProcessor& p)
        : program (p.getCurrentProgram()), trim (inside (p).currentTrim.load()), modified (p.isBankModified()), bankName (p.bankName())
    {
        for (const auto* raw : inside (p).rawValues)
            parameters.push_back (raw->load());
        for (const auto& patch : p.bankPatches())
            names.push_back (patch.name);
    }

    // Float fields are compared exactly: a damaged block must leave every bit as it was.
    bool operator== (const Snapshot& o) const
    {
        return parameters == o.parameters && names == o.names && program == o.program && trim == o.trim
               && modified == o.modified && bankName == o.bankName;
    }
};
} // namespace

TEST (DuloProcessorState, TheBlockIsJucesXmlBlockOnOneLine)
{
    DuloProcessor processor;
    // Program 5 gives the root a program attribute that can be checked, and a trim taken from that
    // patch.
    processor.setCurrentProgram (5);
    const auto block = savedState (processor);
    const auto* bytes = static_cast<const char*> (block.getData());

    // The block needs more than the 9 bytes of header and terminator, or there is no text to
    // check.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (0, std::memcmp (bytes, "VC2!", 4));
    // The count covers only the text, not the magic, the count itself or the terminator.
    EXPECT_EQ (block.getSize() - 9, (size_t) juce::ByteOrder::littleEndianInt (bytes + 4));
    EXPECT_EQ (0, bytes[block.getSize() - 1]);

    // The text lies between the 8-byte header and the final zero byte.
    const auto text = juce::String::fromUTF8 (bytes + 8, (int) block.getSize() - 9);
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    // The XML declaration and the root share one line, with program written before trim.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <DULO program=\"5\" trim=\"")) << text.substring (0, 80);
    EXPECT_FALSE (text.contains ("bankData")) << "the factory bank is not saved";

    const auto xml = juce::parseXML (text);
    ASSERT_NE (nullptr, xml);
    // There are 150 children, one for each parameter definition, and the loop below finds each by
    // its id.
    EXPECT_EQ (150, xml->getNumChildElements());
    for (const auto& def : Dulo::paramDefs)
        EXPECT_NE (nullptr, xml->getChildByAttribute ("id", def.id)) << def.name;
    EXPECT_DOUBLE_EQ ((double) processor.patchAt (5)->trim, xml->getDoubleAttribute ("trim"));
}

namespace
{
// The saved block as its pieces make it, built the plain way: the parameter
// tree with the program and trim, and for a modified bank its name and its
// text (each patch's name, trim to four decimals and values to five, comma
// separated, one line each) appended piece by piece; then JUCE's XML block.
juce::MemoryBlock stateBuiltPieceByPiece (DuloProcessor& processor)
{
    // Building the expected bytes uses the same tree, program, trim and bank, so only the writing
    // differs.
    const auto probe = inside (processor);
    auto state = probe.apvts.copyState();
    state.setProperty ("program", processor.getCurrentProgram(), nullptr);
    state.setProperty ("trim", (double) probe.currentTrim.load(), nullptr);
    if (probe.bankModified)
    {
        std::string text;
        for (const auto& patch : probe.patches)
        {
            // Trims keep four decimals and values five, each joined with commas, with one line per
            // patch.
            text += patch.name.toStdString() + "," + juce::String ((double) patch.trim, 4).toStdString();
            for (const float value : patch.values)
                text += "," + juce::String ((double) value, 5).toStdString();
            text += "\n";
        }
        state.setProperty ("bankName", probe.bankName, nullptr);
        state.setProperty ("bankData", juce::String::fromUTF8 (text.data(), (int) text.size()), nullptr);
    }
    juce::MemoryBlock block;
    // copyXmlToBinary writes JUCE's block around the XML; the saved state must match it exactly.
    juce::AudioProcessor::copyXmlToBinary (*state.createXml(), block);
    return block;
}
} // namespace

// Saved states keep their bytes, byte for byte, with the factory bank and
// with banks changed in the ways that reach the text: a renamed patch, names
// that XML must escape or that UTF-8 writes in several bytes, values and
// trims at the ends of their ranges and between decimals, a bank of one.
TEST (DuloProcessorState, SavedBytesAreThePlainConstruction)
{
    const struct
    {
        const char* what;
        std::function<void (DuloProcessor&)> change;
    } cases[] = {
        { "the factory bank", [] (DuloProcessor&) {} },
        { "one renamed patch", [] (DuloProcessor& p) { p.changeProgramName (3, "My Pad"); } },
        { "escaped and non-ASCII names",
          [] (DuloProcessor& p) {
              p.changeProgramName (0, "<Pad> & \"Bell\" 'x'");
              p.changeProgramName (1, juce::String::fromUTF8 ("Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9"));
              // The bank name is set directly and also needs escaping.
              inside (p).bankName = juce::String::fromUTF8 ("B\xc3\xa4nk <1>");
          } },
        { "every character from blank to U+017F and some beyond in names",
          [] (DuloProcessor& p) {
              juce::String all;
              // The range 0x20 to 0x17F is 352 characters, and the seven code points after it make
              // 359. Cut into names of 40, that fills nine patches, and the last one gets 39.
              for (juce::juce_wchar c = 0x20; c < 0x180; ++c)
                  all += juce::String::charToString (c);
              for (const juce::juce_wchar c : { 0x7ff, 0x800, 0xfffd, 0xffff, 0x10000, 0x1f3b9, 0x10ffff })
                  all += juce::String::charToString (c);
              for (int k = 0; k * 40 < all.length(); ++k)
                  inside (p).patches.getReference (k).name = all.substring (k * 40, k * 40 + 40);
              // The patches were changed directly rather than through the processor, so the flag
              // is set by hand to get the bank text written.
              inside (p).bankModified = true;
          } },
        { "a bank name that reads like the bank text's attribute",
          [] (DuloProcessor& p) {
              // A name and a bank name shaped like an attribute check that escaping keeps them
              // inside their own attributes.
              p.changeProgramName (2, "bankData=\"\"");
              inside (p).bankName = " bankData=\"\"";
          } },
        { "extreme and in-between numbers",
          [] (DuloProcessor& p) {
              auto& patch = inside (p).patches.getReference (7);
              // 0.05 and 50 are the lowest and highest trims the bank reader keeps, as
              // BankDataLines shows.
              patch.trim = 0.05f;
              patch.values[0] = -0.0f;
              patch.values[1] = 1.0e6f;
              patch.values[2] = -123.456789f;
              patch.values[3] = 0.000005f;
              patch.values[4] = 2.5e-7f;
              // 0.015625 and 0.046875 are exact binary values, so rounding them to five decimals
              // is tested on exact ties.
              patch.values[5] = 0.015625f; // a tie at the fifth decimal
              patch.values[6] = 0.046875f; // and one that rounds up to even
              patch.values[7] = 1.0e30f;
              inside (p).patches.getReference (8).trim = 50.0f;
              inside (p).bankModified = true;
          } },
        { "random values from 1e-9 to 1e12, either sign",
          [] (DuloProcessor& p) {
              // A fixed seed makes the same values on every run.
              juce::Random random (42);
              for (auto& patch : inside (p).patches)
              {
                  // The trims fall between 10^-2 and 10^2.
                  patch.trim = (float) std::pow (10.0, random.nextDouble() * 4.0 - 2.0);
                  for (auto& value : patch.values)
                      value = (random.nextBool() ? -1.0f : 1.0f) * (float) std::pow (10.0, random.nextDouble() * 21.0 - 9.0);
              }
              inside (p).bankModified = true;
          } },
        { "a bank of one",
          [] (DuloProcessor& p) {
              // Removing 127 patches from index 1 leaves only the first of the 128.
              inside (p).patches.removeRange (1, 127);
              inside (p).bankModified = true;
          } },
    };
    for (const auto& c : cases)
    {
        DuloProcessor processor;
        // Every case starts on program 0, so the program attribute is the same for each.
        processor.setCurrentProgram (0);
        c.change (processor);
        const auto expected = stateBuiltPieceByPiece (processor);
        const auto saved = savedState (processor);
        // The MemoryBlock comparison checks size and every byte.
        EXPECT_TRUE (expected == saved) << c.what << ": " << saved.getSize() << " bytes, " << expected.getSize() << " expected";
    }
}

TEST (DuloProcessorState, RoundTripWithTheFactoryBank)
{
    DuloProcessor source;
    source.setCurrentProgram (9);
    auto& params = source.getParameters();
    for (int i = 0; i < params.size(); ++i)
        setFromHost (*params[i], (float) ((i * 37) % 101) / 100.0f);

    DuloProcessor restored;
    // The flag is cleared first, so the check below shows the restore did not set it.
    inside (restored).programChangePending = false;
    restore (restored, savedState (source));

    EXPECT_TRUE (Snapshot (source) == Snapshot (restored));
    EXPECT_FALSE (inside (restored).programChangePending) << "a restore selects no program";
}

TEST (DuloProcessorState, RoundTripWithAModifiedBank)
{
    DuloProcessor source;
    source.changeProgramName (3, "My Pad");
    // 2.123456 rounds to 2.12346 at five decimals, and the trim 0.36218 to 0.3622 at four.
    inside (source).patches.getReference (3).values[0] = 2.123456f;
    inside (source).patches.getReference (3).trim = 0.36218f;
    inside (source).bankName = "Studio";

    DuloProcessor restored;
    restore (restored, savedState (source));

    ASSERT_EQ (source.getNumPrograms(), restored.getNumPrograms());
    EXPECT_TRUE (restored.isBankModified());
    EXPECT_EQ (juce::String ("Studio"), restored.bankName());
    EXPECT_EQ (juce::String ("My Pad"), restored.patchAt (3)->name);
    EXPECT_FLOAT_EQ (2.12346f, restored.patchAt (3)->values[0]) << "values keep five decimals";
    EXPECT_FLOAT_EQ (0.3622f, restored.patchAt (3)->trim) << "trims keep four";
    for (int p = 0; p < source.getNumPrograms(); ++p)
        for (int k = 0; k < 150; ++k)
            ASSERT_NEAR (source.patchAt (p)->values[(size_t) k], restored.patchAt (p)->values[(size_t) k], 5.1e-6)
                << p << ", " << k;
}

TEST (DuloProcessorState, BankDataLines)
{
    const struct
    {
        const char* what;
        const char* bankData;
        int patches;
        float trim0;
        // The first patch's first value is either read from the line or left at its default.
        float value0; // Osc1PhaseWidth of the first patch
    } cases[] = {
        { "a name and a trim: every value at its default", "Solo,0.5", 1, 0.5f, 2.32f },
        { "a trim above 50 is held at 50", "Loud,80,3", 1, 50.0f, 3.0f },
        { "a trim that is no number counts 0, held at 0.05", "Odd,abc,1", 1, 0.05f, 1.0f },
        { "a name alone is skipped", "Lonely&#10;Kept,1,2", 1, 1.0f, 2.0f },
        { "blank lines are skipped", "&#10;A,1,1&#10;&#10;B,2,2&#10;", 2, 1.0f, 1.0f },
        { "tokens past the 152nd are ignored", "Long,1,0.5,1,2,3", 1, 1.0f, 0.5f },
    };
    for (const auto& c : cases)
    {
        DuloProcessor processor;
        // The bank text uses &#10; for newlines inside the attribute; the root holds only
        // attributes, with no parameters.
        restore (processor, blockOf (juce::String ("<DULO program=\"0\" trim=\"1\" bankName=\"B\" bankData=\"") + c.bankData + "\"/>"));
        ASSERT_EQ (c.patches, processor.getNumPrograms()) << c.what;
        EXPECT_EQ (c.trim0, processor.patchAt (0)->trim) << c.what;
        EXPECT_EQ (c.value0, processor.patchAt (0)->values[0]) << c.what;
        // Every patch holds 150 values however many tokens its line had: one for the name, one for
        // the trim and 150 values make 152 at most.
        EXPECT_EQ (150u, processor.patchAt (0)->values.size()) << c.what;
        EXPECT_TRUE (processor.isBankModified()) << c.what;
    }

    DuloProcessor processor;
    // A bank whose lines hold no trim gives no patches, so the bank of 128 stays and is not marked
    // modified.
    restore (processor, blockOf ("<DULO bankData=\"Only&#10;Names\"/>"));
    EXPECT_EQ (128, processor.getNumPrograms()) << "no line gave a patch: the bank stays";
    EXPECT_FALSE (processor.isBankModified());

    restore (processor, blockOf ("<DULO bankData=\"X,1\"/>"));
    // A bank with no bankName attribute is named "Bank".
    EXPECT_EQ (juce::String ("Bank"), processor.bankName()) << "a bank without a name";
}

// Programs are clamped into the bank, so 500 becomes 127 and -3 becomes 0, but trims are kept as
// written. A missing attribute gives program 0 and trim 1, and a nan trim gives 1.
TEST (DuloProcessorState, ProgramIsClampedAndTrimIsNot)
{
    const struct
    {
        const char* attributes;
        int program;
        float trim;
    } cases[] = {
        { "program=\"500\" trim=\"80\"", 127, 80.0f },
        { "program=\"-3\" trim=\"0.01\"", 0, 0.01f },
        { "", 0, 1.0f },
        { "program=\"7\" trim=\"nan\"", 7, 1.0f },
        // Exponents past what JUCE's number reader gathers in an int.
        { "trim=\"1e99999999999\"", 0, 1.0f },
        { "trim=\"-2e-00000000000000000007\"", 0, -2e-7f },
        { "trim=\"3e-99999999999\"", 0, 0.0f },
    };
    for (const auto& c : cases)
    {
        DuloProcessor processor;
        // Starting on program 12 shows that the restore set program 0, rather than leaving the
        // program where it was.
        processor.setCurrentProgram (12);
        restore (processor, blockOf (juce::String ("<DULO ") + c.attributes + "/>"));
        EXPECT_EQ (c.program, processor.getCurrentProgram()) << c.attributes;
        EXPECT_EQ (c.trim, inside (processor).currentTrim.load()) << c.attributes;
    }
}

TEST (DuloProcessorState, AStateWithoutABankDecidesAboutTheFactoryBank)
{
    DuloProcessor factory;
    const auto factoryState = savedState (factory);

    DuloProcessor modified;
    modified.changeProgramName (0, "Renamed");
    inside (modified).bankName = "Mine";
    // A state with no bank text over a modified bank reloads the factory bank and its name.
    restore (modified, factoryState);
    EXPECT_FALSE (modified.isBankModified());
    EXPECT_EQ (juce::String ("DULO factory"), modified.bankName());
    EXPECT_EQ (factory.patchAt (0)->name, modified.patchAt (0)->name) << "the factory bank is reloaded";

    DuloProcessor untouched;
    // The name is changed in place without marking the bank modified, so the restore leaves the
    // bank alone.
    inside (untouched).patches.getReference (1).name = "Changed in place";
    restore (untouched, factoryState);
    EXPECT_EQ (juce::String ("Changed in place"), untouched.patchAt (1)->name) << "an unmodified bank stays";
}

TEST (DuloProcessorState, AStateWithoutParametersLeavesThem)
{
    DuloProcessor processor;
    setFromHost (*processor.getParameters()[0], 0.25f);
    const auto before = inside (processor).rawValues[0]->load();
    // With no parameter children, the parameters keep their values; the program and trim are still
    // read.
    restore (processor, blockOf ("<DULO program=\"4\" trim=\"2\" bankData=\"One,1,1\"/>"));
    EXPECT_EQ (before, inside (processor).rawValues[0]->load());
    EXPECT_EQ (0, processor.getCurrentProgram()) << "clamped into the restored bank of one";
    EXPECT_EQ (2.0f, inside (processor).currentTrim.load());
}

TEST (DuloProcessorState, DamagedBlocksChangeNothing)
{
    const juce::String changed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> "
                                 "<DULO program=\"3\" trim=\"2\" bankData=\"X,1\"><PARAM id=\"p0000798B\" value=\"3.5\"/></DULO>";
    const auto good = blockOf (changed);
    auto wrongMagic = good;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    // This is the length in UTF-8 bytes, so an adjustment of -length gives a count of 0 and
    // -length - 5 gives -5.
    const int length = (int) changed.getNumBytesAsUTF8();

    const struct
    {
        const char* what;
        juce::MemoryBlock block;
    } cases[] = {
        { "empty", {} },
        { "8 bytes", juce::MemoryBlock (good.getData(), 8) },
        { "wrong magic", wrongMagic },
        { "count 0", blockOf (changed, -length) },
        { "negative count", blockOf (changed, -length - 5) },
        { "not XML", blockOf ("this is no xml") },
        { "another root", blockOf ("<OTHER program=\"3\"><PARAM id=\"p0000798B\" value=\"3.5\"/></OTHER>") },
        { "a root that only starts like it", blockOf ("<DULOX program=\"3\"/>") },
        { "text ending in a UTF-8 lead byte", rawBlockOf ("<DULO program=\"3\">\xff") },
        { "a stray UTF-8 continuation byte in the bank", rawBlockOf ("<DULO bankData=\"a,\xac"
                                                                     "0.1\"/>") },
        { "an overlong UTF-8 form", rawBlockOf ("<DULO bankData=\"\xc0\xaf,1\"/>") },
        { "a UTF-8 surrogate", rawBlockOf ("<DULO bankData=\"\xed\xa0\x80,1\"/>") },
        { "a code point above U+10FFFF", rawBlockOf ("<DULO bankData=\"\xf4\x90\x80\x80,1\"/>") },
        { "a UTF-8 sequence cut short", rawBlockOf ("<DULO bankData=\"\xe2\x82\"/>") },
        { "a processing instruction inside the root", blockOf ("<DULO program=\"3\"><?p?>7</DULO>") },
        { "text that starts with a zero byte", rawBlockOf (std::string ("\0<DULO program=\"3\"/>", 21)) },
    };

    for (const auto& c : cases)
    {
        DuloProcessor processor;
        // Each case gets a fresh processor, and everything is compared before and after the
        // restore.
        const Snapshot before (processor);
        restore (processor, c.block);
        EXPECT_TRUE (before == Snapshot (processor)) << c.what;
    }

    DuloProcessor processor;
    // The unchanged block does restore, which shows the damaged variants failed because of their
    // damage.
    restore (processor, good);
    EXPECT_EQ (3.5f, inside (processor).rawValues[0]->load()) << "the well-formed block is read";
    EXPECT_EQ (1, processor.getNumPrograms());
}

TEST (DuloProcessorState, RootIsMatchedWithoutLetterCaseAndCountIsBoundedByTheBlock)
{
    DuloProcessor processor;
    // A lower-case root is accepted, but saving writes the upper-case root.
    restore (processor, blockOf ("<dulo><PARAM id=\"p0000798B\" value=\"1.5\"/></dulo>"));
    EXPECT_EQ (1.5f, inside (processor).rawValues[0]->load());
    const auto saved = savedState (processor);
    EXPECT_EQ (juce::String ("DULO"), juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize())->getTagName());

    // A count 1000 bytes too large is cut down to the block's size, and the text is still read.
    restore (processor, blockOf ("<DULO><PARAM id=\"p0000798B\" value=\"2.5\"/></DULO>", 1000));
    EXPECT_EQ (2.5f, inside (processor).rawValues[0]->load());
}

TEST (DuloProcessorState, ParameterValuesWithLongExponentsAreRead)
{
    const struct
    {
        const char* value;
        float expected;
    } cases[] = {
        { "35e-00000000000000000001", 3.5f },
        { "1e99999999999", 4.0f },
        { "-1e99999999999", 0.1f },
        { "1e-99999999999", 0.1f },
    };
    for (const auto& c : cases)
    {
        DuloProcessor processor;
        restore (processor, blockOf (juce::String ("<DULO><PARAM id=\"p0000798B\" value=\"") + c.value + "\"/></DULO>"));
        EXPECT_EQ (c.expected, inside (processor).rawValues[0]->load()) << c.value;
    }
}

TEST (DuloProcessorState, UnknownParametersAndNonNumbersLeaveNoTrace)
{
    DuloProcessor processor;
    for (const char* id : { "pFFFFFFF1", "pFFFFFFF2", "pFFFFFFF3" })
        restore (processor, blockOf (juce::String ("<DULO><PARAM id=\"") + id + "\" value=\"1\"/></DULO>"));
    const auto saved = savedState (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (nullptr, xml);
    // 151 allows at most one extra entry beyond the 150 parameters.
    EXPECT_LE (xml->getNumChildElements(), 151) << "unknown entries do not pile up from restore to restore";

    // A nan trim counts as no number and is raised to 0.05; nan and inf values read as 0.
    restore (processor, blockOf ("<DULO bankData=\"Odd,nan,nan,inf\"/>"));
    ASSERT_EQ (1, processor.getNumPrograms());
    EXPECT_EQ (0.05f, processor.patchAt (0)->trim);
    EXPECT_EQ (0.0f, processor.patchAt (0)->values[0]);
    EXPECT_EQ (0.0f, processor.patchAt (0)->values[1]);
}

TEST (DuloProcessorState, WellFormedUtf8NamesAreRead)
{
    DuloProcessor processor;
    // The bank name and the patch name are valid multibyte UTF-8, and both must be read unchanged.
    restore (processor, rawBlockOf ("<DULO bankName=\"B\xc3\xa4nk\" bankData=\"Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9,1\"/>"));
    ASSERT_EQ (1, processor.getNumPrograms());
    EXPECT_EQ (juce::String::fromUTF8 ("Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9"), processor.patchAt (0)->name);
    EXPECT_EQ (juce::String::fromUTF8 ("B\xc3\xa4nk"), processor.bankName());
}

namespace
{
// What the host hears of the parameters, as a wrapper listens for it.
struct HeardValues : juce::AudioProcessorListener
{
    // Each entry is a parameter index and its normalised value, in the order heard.
    std::vector<std::pair<int, float>> heard;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        heard.emplace_back (index, value);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};
} // namespace

// A host that selects a program and then restores a state (Ardour on
// reopening a session) must hear the restored values after the program's:
// the first block after such a restore tells it every value once. A program
// selected on the message thread, a block between the two, or a restore alone
// needs nothing.
TEST (DuloProcessorState, TheBlockAfterARestoreOverAProgramTellsTheHostItsValues)
{
    struct Case
    {
        const char* what;
        bool programOffMessageThread;
        bool programOnMessageThread;
        bool blockBetween;
        bool told;
    };
    const Case cases[] = {
        { "program off the message thread, then restore", true, false, false, true },
        { "program on the message thread, then restore", false, true, false, false },
        { "program off the message thread, a block, then restore", true, false, true, false },
        { "restore alone", false, false, false, false },
    };

    DuloProcessor edited;
    edited.setCurrentProgram (17);
    // Parameters 70 and 0 are changed after selecting program 17, so the saved state differs from
    // that program's values.
    setFromHost (*edited.getParameters()[70], 0.6f);
    setFromHost (*edited.getParameters()[0], 0.7f);
    const auto state = savedState (edited);

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        // The first block is rendered before the program and the restore, as in a session that is
        // already running.
        h.render (64);
        if (c.programOffMessageThread)
            std::thread ([&] { h.processor.setCurrentProgram (17); }).join();
        if (c.programOnMessageThread)
            h.processor.setCurrentProgram (17);
        if (c.blockBetween)
            h.render (64);
        restore (h.processor, state);

        HeardValues host;
        // The listener is added after the restore, so it hears only what the next blocks report.
        h.processor.addListener (&host);
        h.render (64);
        const auto firstBlock = host.heard;
        host.heard.clear();
        // A second block must report nothing: the values are told only once.
        h.render (64);
        h.processor.removeListener (&host);

        EXPECT_TRUE (host.heard.empty()) << c.what << ": told again";
        if (! c.told)
        {
            EXPECT_TRUE (firstBlock.empty()) << c.what;
            continue;
        }
        // When the values are told, there is one report for each parameter.
        ASSERT_EQ ((size_t) Dulo::numParams, firstBlock.size()) << c.what;
        for (const auto& [index, value] : firstBlock)
            EXPECT_EQ (edited.getParameters()[index]->getValue(), value) << c.what << ", parameter " << index;
    }
}
