/*
 * Checks the bank-file reader and writer from both sides. Writer and handBuiltBank build bank
 * bytes field by field, so each reader check can be met or broken on its own. Cursor walks the
 * bytes that makeBankFileData produces without using the reader. goodBank is the shared valid
 * input: the damage tests copy it and overwrite single bytes or words at known offsets, so its
 * layout comment must stay in step with handBuiltBank. Reading is tested both in memory and
 * through a real temporary file, and each failing case must give exactly one message and no
 * patches.
 */
#include "PluginEditorBankFile.h"
#include "ProcessorHarness.h"
#include "TempFolder.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Turns a parameter row's id into the 32-bit handle stored in a bank by dropping the id's first
// character and parsing the rest as hexadecimal; std::stoul throws if what remains is not hex.
uint32_t fixtureHandle (int index)
{
    return (uint32_t) std::stoul (expectedParams()[(size_t) index].id.substr (1), nullptr, 16);
}

// Copies the block into a vector so the tests can index it with the bounds-checked at().
std::vector<uint8_t> toBytes (const juce::MemoryBlock& block)
{
    const auto* p = static_cast<const uint8_t*> (block.getData());
    return { p, p + block.getSize() };
}

juce::MemoryBlock toBlock (const std::vector<uint8_t>& bytes)
{
    return { bytes.data(), bytes.size() };
}

// Reads the saved bytes back field by field, independently of the reader.
struct Cursor
{
    // Held by reference, so the vector must outlive the cursor; every read goes through at(), so a
    // read past the end throws instead of returning garbage.
    const std::vector<uint8_t>& b;
    // Offset of the next unread byte; a test may start it in the middle of the file, as the
    // name-length test does.
    size_t pos = 0;

    uint32_t be32()
    {
        const auto v = ((uint32_t) b.at (pos) << 24) | ((uint32_t) b.at (pos + 1) << 16)
                       | ((uint32_t) b.at (pos + 2) << 8) | (uint32_t) b.at (pos + 3);
        pos += 4;
        return v;
    }

    uint32_t le32()
    {
        const auto v = (uint32_t) b.at (pos) | ((uint32_t) b.at (pos + 1) << 8)
                       | ((uint32_t) b.at (pos + 2) << 16) | ((uint32_t) b.at (pos + 3) << 24);
        pos += 4;
        return v;
    }

    uint16_t le16()
    {
        const auto v = (uint16_t) (b.at (pos) | (b.at (pos + 1) << 8));
        pos += 2;
        return v;
    }

    // Four raw bytes as a string, used for the container and format tags.
    std::string tag()
    {
        std::string s (b.begin() + (long) pos, b.begin() + (long) pos + 4);
        pos += 4;
        return s;
    }

    // Reads one name or closing text: the marker bytes ff fe ff, one length byte counting UTF-16
    // units, then that many little-endian units. A length byte of 255 gets no special handling
    // here, so this only suits texts under 255 units, which the saved names are.
    std::u16string text()
    {
        EXPECT_EQ (0xff, b.at (pos));
        EXPECT_EQ (0xfe, b.at (pos + 1));
        EXPECT_EQ (0xff, b.at (pos + 2));
        const int units = b.at (pos + 3);
        pos += 4;
        std::u16string s;
        for (int i = 0; i < units; ++i)
            s += (char16_t) le16();
        return s;
    }
};

// Writes a bank file by hand: any handles, names and blocks, so that the
// reader's checks can be met one at a time.
struct Block
{
    // Block type word; the tests show type 6 read as floats and types 0 and 3 read as integers.
    int32_t type;
    // Raw 32-bit words, normally one per program; a float goes in as its bit pattern through
    // floatBits.
    std::vector<uint32_t> values;
    // Text written after the block's ff ff ff ff end marker; the reader must skip it.
    std::u16string closing;
};

struct Writer
{
    // Bytes written so far; every writer only appends.
    std::vector<uint8_t> b;

    void u8 (int v) { b.push_back ((uint8_t) v); }
    void le16 (uint32_t v)
    {
        u8 ((int) (v & 0xff));
        u8 ((int) (v >> 8) & 0xff);
    }
    void le32 (uint32_t v)
    {
        le16 (v & 0xffff);
        le16 (v >> 16);
    }
    // Big-endian, as the container header uses, unlike the little-endian chunk fields.
    void be32 (uint32_t v)
    {
        for (int s = 24; s >= 0; s -= 8) u8 ((int) (v >> s) & 0xff);
    }
    void tag (const char* t)
    {
        for (int i = 0; i < 4; ++i) u8 (t[i]);
    }

    // Writes the marker-and-length form that Cursor::text reads. With escaped set, the length byte
    // is 255 and a 16-bit little-endian count follows, so names of 255 units or more can be
    // stored; e.g. a 300-unit name becomes ff fe ff ff 2c 01 followed by 600 bytes.
    void text (const std::u16string& s, bool escaped = false)
    {
        u8 (0xff);
        u8 (0xfe);
        u8 (0xff);
        if (escaped)
        {
            u8 (255);
            le16 ((uint32_t) s.size());
        }
        else
        {
            u8 ((int) s.size());
        }
        for (auto u : s)
            le16 (u);
    }
};

// Bit pattern of a float, used for float blocks and for comparing saved values exactly.
uint32_t floatBits (float f)
{
    uint32_t u;
    std::memcpy (&u, &f, 4);
    return u;
}

// Builds a whole file: a 160-byte header, then the chunk. The chunk holds the leading value
// 852174, the handle count and handles, the name count and names, then one block per entry in
// blocks. Blocks pair with handles by position, and nothing here makes their counts agree.
std::vector<uint8_t> handBuiltBank (const std::vector<uint32_t>& handles, const std::vector<std::u16string>& names,
                                    const std::vector<Block>& blocks, bool escapeNames = false)
{
    Writer chunk;
    chunk.le32 (852174);
    chunk.le32 ((uint32_t) handles.size());
    for (auto h : handles)
        chunk.le32 (h);
    chunk.le32 ((uint32_t) names.size());
    for (const auto& name : names)
        chunk.text (name, escapeNames);
    for (const auto& block : blocks)
    {
        chunk.le32 ((uint32_t) block.type);
        chunk.le32 ((uint32_t) block.values.size());
        for (auto v : block.values)
            chunk.le32 (v);
        chunk.le32 (0xffffffff);
        chunk.text (block.closing);
    }

    Writer file;
    file.tag ("CcnK");
    // Container size counts everything after this word: the 152 header bytes still to come plus
    // the chunk, so it equals the file size minus 8.
    file.be32 ((uint32_t) chunk.b.size() + 152);
    file.tag ("FBCh");
    file.be32 (2);
    file.tag ("Dulo");
    file.be32 (1);
    // Program count in the header; the header-edit test shows the reader takes the count from the
    // chunk instead.
    file.be32 ((uint32_t) names.size());
    file.be32 (0);
    // Reserved bytes that bring the header to 160 bytes, so the chunk starts at offset 160.
    for (int i = 0; i < 124; ++i)
        file.u8 (0);
    file.be32 ((uint32_t) chunk.b.size());
    file.b.insert (file.b.end(), chunk.b.begin(), chunk.b.end());
    return file.b;
}

// Three handles (parameter 0, a foreign one, parameter 5), two programs
// "Alpha" and "Beta". Layout: handles 168..179, m at 180, names from 184
// (14 and 12 bytes), blocks of 24 bytes at 210, 234 and 258, end at 282.
std::vector<uint8_t> goodBank()
{
    // The foreign handle's block holds 9.0 twice and must leave no trace. The last block is type
    // 0, whose words 2 and 0xfffffffd read as the integers 2 and -3.
    return handBuiltBank ({ fixtureHandle (0), 0xdeadbeef, fixtureHandle (5) }, { u"Alpha", u"Beta" },
                          { { 6, { floatBits (0.75f), floatBits (-3.5f) }, u"" },
                            { 6, { floatBits (9.0f), floatBits (9.0f) }, u"" },
                            { 0, { 2, 0xfffffffd }, u"" } });
}

// Overwrites four bytes little-endian in place, even where the field is big-endian; the tests only
// need to change the bytes. The offset must lie inside the vector, because operator[] does not
// check it.
void putLe32 (std::vector<uint8_t>& b, size_t pos, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[pos + (size_t) i] = (uint8_t) (v >> (8 * i));
}

// Reads through the in-memory entry point; trims maps program names to the trim each loaded patch
// gets, and is empty by default.
Dulo::BankFileLoad read (const std::vector<uint8_t>& bytes, const std::map<juce::String, float>& trims = {})
{
    return Dulo::readBankFileData (toBlock (bytes), trims);
}

// Every parameter not listed in except must hold its row's default, which shows that blocks only
// touch the parameters their handles name.
void expectDefaultsExcept (const Dulo::Patch& patch, std::initializer_list<int> except)
{
    const auto& rows = expectedParams();
    ASSERT_EQ ((size_t) Dulo::numParams, patch.values.size());
    for (int i = 0; i < Dulo::numParams; ++i)
    {
        if (std::find (except.begin(), except.end(), i) == except.end())
        {
            EXPECT_EQ (rows[(size_t) i].defaultValue, patch.values[(size_t) i]) << rows[(size_t) i].name;
        }
    }
}

// Three patches with distinct, repeatable values. A continuous parameter takes the fraction ((i*7
// + p*13) mod 97) / 97 of its range; e.g. i=2, p=1 gives 27/97. A choice parameter takes p*3 + (i
// mod 5) + 0.4; e.g. 5.4 for i=2, p=1, which saving must round to 5.
juce::Array<Dulo::Patch> sampleBank()
{
    juce::Array<Dulo::Patch> bank;
    const auto& rows = expectedParams();
    for (int p = 0; p < 3; ++p)
    {
        Dulo::Patch patch;
        patch.name = juce::String ("Patch ") + juce::String (p);
        // A trim other than 1, which the bank file does not carry, so loads show where trims
        // really come from.
        patch.trim = 2.5f;
        for (int i = 0; i < Dulo::numParams; ++i)
        {
            const auto& row = rows[(size_t) i];
            if (row.choiceText.empty())
                patch.values.push_back (row.min + (row.max - row.min) * (float) ((i * 7 + p * 13) % 97) / 97.0f);
            else
                patch.values.push_back ((float) (p * 3 + i % 5) + 0.4f);
        }
        bank.add (patch);
    }
    return bank;
}

} // namespace

TEST (DuloBankFile, SavedBytesFollowTheContainerAndChunkLayout)
{
    auto bank = sampleBank();
    // An accented letter and an emoji, whose surrogate pair makes the saved length count UTF-16
    // units rather than characters.
    bank.getReference (1).name = juce::String (juce::CharPointer_UTF8 ("Br\xc3\xa9, \xf0\x9f\x98\x80"));
    const auto bytes = toBytes (Dulo::makeBankFileData (bank, 1));
    const auto& rows = expectedParams();

    Cursor c { bytes };
    EXPECT_EQ ("CcnK", c.tag());
    // The size word excludes the tag and itself; the chunk-size word at the end of the header
    // excludes all 160 header bytes.
    EXPECT_EQ (bytes.size() - 8, c.be32());
    EXPECT_EQ ("FBCh", c.tag());
    EXPECT_EQ (2u, c.be32());
    EXPECT_EQ ("Dulo", c.tag());
    // Header words after the format tag: 1, the program count 3, then 1, which matches the program
    // index passed to makeBankFileData here.
    EXPECT_EQ (1u, c.be32());
    EXPECT_EQ (3u, c.be32());
    EXPECT_EQ (1u, c.be32());
    for (int i = 0; i < 124; ++i)
        EXPECT_EQ (0, bytes.at (c.pos++)) << "reserved byte " << i;
    EXPECT_EQ (bytes.size() - 160, c.be32());

    EXPECT_EQ (852174u, c.le32());
    // 150 handles follow, one per parameter, in the order of the expected table.
    EXPECT_EQ (150u, c.le32());
    for (int i = 0; i < Dulo::numParams; ++i)
        EXPECT_EQ (fixtureHandle (i), c.le32()) << rows[(size_t) i].id;
    EXPECT_EQ (3u, c.le32());
    EXPECT_EQ (u"Patch 0", c.text());
    EXPECT_EQ (u"Br\u00e9, \U0001F600", c.text());
    EXPECT_EQ (u"Patch 2", c.text());

    // Blocks follow parameter order. Choice parameters get type 0 with rounded integers and the
    // rest get type 6 with float bits; each block holds one word per program and ends with the end
    // marker and an empty text.
    for (int i = 0; i < Dulo::numParams; ++i)
    {
        const auto& row = rows[(size_t) i];
        const bool choice = ! row.choiceText.empty();
        EXPECT_EQ (choice ? 0u : 6u, c.le32()) << row.name;
        EXPECT_EQ (3u, c.le32());
        for (int p = 0; p < 3; ++p)
        {
            const auto v = bank[p].values[(size_t) i];
            const auto raw = c.le32();
            if (choice)
                EXPECT_EQ ((int32_t) std::lround (v), (int32_t) raw) << row.name;
            else
                EXPECT_EQ (floatBits (v), raw) << row.name;
        }
        EXPECT_EQ (0xffffffffu, c.le32());
        EXPECT_EQ (u"", c.text());
    }
    // Nothing may follow the last block.
    EXPECT_EQ (bytes.size(), c.pos);
}

TEST (DuloBankFile, SaveAndLoadGiveBackTheBank)
{
    TempFolder temp;
    auto bank = sampleBank();
    bank.getReference (0).name = "Warm Pad";
    // Trims match on the exact loaded name: 'Warm Pad' matches, but 'Patch 1 ' with its trailing
    // blank does not. Patch 2 has no entry, so both fall back to 1 rather than the 2.5 they were
    // saved with.
    const std::map<juce::String, float> trims { { "Warm Pad", 0.4f }, { "Patch 1 ", 3.0f } };

    // The chosen .txt name is swapped for .fxb and only that file is written; the bank name is the
    // file name without its extension.
    const auto saved = Dulo::saveBankFile (temp.dir.getChildFile ("My Sounds.txt"), bank, 2);
    ASSERT_TRUE (saved.saved);
    EXPECT_EQ (juce::String(), saved.error);
    EXPECT_EQ (juce::String ("My Sounds"), saved.bankName);
    const auto file = temp.dir.getChildFile ("My Sounds.fxb");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_FALSE (temp.dir.getChildFile ("My Sounds.txt").exists());

    const auto loaded = Dulo::loadBankFile (file, trims);
    ASSERT_TRUE (loaded.loaded) << loaded.error;
    EXPECT_EQ (juce::String ("My Sounds"), loaded.bankName);
    ASSERT_EQ (3, loaded.patches.size());
    const auto& rows = expectedParams();
    for (int p = 0; p < 3; ++p)
    {
        EXPECT_EQ (bank[p].name, loaded.patches[p].name);
        for (int i = 0; i < Dulo::numParams; ++i)
        {
            const auto v = bank[p].values[(size_t) i];
            // Choice parameters come back as their rounded values; e.g. 5.4 returns as 5.
            const auto expected = rows[(size_t) i].choiceText.empty() ? v : (float) std::lround (v);
            EXPECT_EQ (expected, loaded.patches[p].values[(size_t) i]) << p << " " << rows[(size_t) i].name;
        }
    }
    EXPECT_EQ (0.4f, loaded.patches[0].trim);
    EXPECT_EQ (1.0f, loaded.patches[1].trim) << "trims are found by the exact name";
    EXPECT_EQ (1.0f, loaded.patches[2].trim);
}

TEST (DuloBankFile, SaveFailureAndNoChoice)
{
    TempFolder temp;
    // A folder that does not exist makes the write fail with a message and no bank name.
    const auto failed = Dulo::saveBankFile (temp.dir.getChildFile ("missing").getChildFile ("b.fxb"), sampleBank(), 0);
    EXPECT_FALSE (failed.saved);
    EXPECT_EQ (juce::String ("The bank could not be saved there."), failed.error);
    EXPECT_EQ (juce::String(), failed.bankName);

    // An empty File gives no save and no message, as a cancelled chooser would.
    const auto none = Dulo::saveBankFile (juce::File(), sampleBank(), 0);
    EXPECT_FALSE (none.saved);
    EXPECT_EQ (juce::String(), none.error);
}

TEST (DuloBankFile, HandBuiltBankLoads)
{
    // Only Beta has a trim, so Alpha gets 1. Parameter 0 takes the first float block and parameter
    // 5 the integer block, while the foreign handle's 9.0 values land nowhere.
    const auto result = read (goodBank(), { { "Beta", 0.2f } });
    ASSERT_TRUE (result.loaded) << result.error;
    ASSERT_EQ (2, result.patches.size());
    EXPECT_EQ (juce::String ("Alpha"), result.patches[0].name);
    EXPECT_EQ (juce::String ("Beta"), result.patches[1].name);
    EXPECT_EQ (1.0f, result.patches[0].trim);
    EXPECT_EQ (0.2f, result.patches[1].trim);
    EXPECT_EQ (0.75f, result.patches[0].values[0]);
    EXPECT_EQ (-3.5f, result.patches[1].values[0]);
    EXPECT_EQ (2.0f, result.patches[0].values[5]);
    EXPECT_EQ (-3.0f, result.patches[1].values[5]);
    expectDefaultsExcept (result.patches[0], { 0, 5 });
    expectDefaultsExcept (result.patches[1], { 0, 5 });
}

TEST (DuloBankFile, HeaderFieldsOtherThanTheMagicsAreNotRead)
{
    const auto good = read (goodBank());
    ASSERT_TRUE (good.loaded);

    // The offsets cover the container size, the word after FBCh, the tag at 16, the word after it,
    // the header's program count, the word after that, a reserved byte, the chunk size and the
    // chunk's leading value. Each edit alone must leave the load and the values unchanged, so only
    // the tags at 0 and 8 are checked.
    const std::vector<std::pair<size_t, uint32_t>> edits {
        { 4, 7 }, { 12, 99 }, { 16, 0x41424344 }, { 20, 5 }, { 24, 1000 }, { 28, 77 }, { 40, 0xffffffff }, { 156, 3 }, { 160, 0 }
    };
    for (const auto& [pos, value] : edits)
    {
        auto bytes = goodBank();
        putLe32 (bytes, pos, value);
        const auto result = read (bytes);
        ASSERT_TRUE (result.loaded) << "offset " << pos << ": " << result.error;
        EXPECT_EQ (good.patches[1].values, result.patches[1].values) << "offset " << pos;
    }
}

TEST (DuloBankFile, DamagedFilesGiveTheFirstFailingCheck)
{
    const juce::String readError ("Could not read the file.");
    const juce::String magic ("This is not a SynthEdit bank (.fxb) file.");
    const juce::String paramList ("The bank's parameter list is damaged.");
    const juce::String noPrograms ("The bank has no programs.");
    const juce::String names ("The bank's program names are damaged.");
    const juce::String early ("The bank ends early.");
    const juce::String foreign ("This bank is for a different plugin: none of its parameters are DULO's.");

    using Edit = std::function<void (std::vector<uint8_t>&)>;
    // Edits compose: both applies its first edit, then its second, so setting a byte before
    // cutting the file still leaves a short file.
    const auto cut = [] (size_t size) { return Edit ([size] (auto& b) { b.resize (size); }); };
    const auto set32 = [] (size_t pos, uint32_t v) { return Edit ([pos, v] (auto& b) { putLe32 (b, pos, v); }); };
    const auto set8 = [] (size_t pos, int v) { return Edit ([pos, v] (auto& b) { b[pos] = (uint8_t) v; }); };
    const auto both = [] (Edit a, Edit b) { return Edit ([a, b] (auto& bytes) { a (bytes); b (bytes); }); };

    // Each case is one edit of goodBank plus the message of the first check it fails, so the cases
    // with two faults fix the check order: size before magic, magic before parameter count,
    // program count before names. Offsets follow goodBank: parameter count at 164, program count
    // at 180, first name at 184 with its length byte at 187, second name at 198, first block's
    // count at 214, third block's count at 262.
    const struct
    {
        const char* what;
        Edit edit;
        juce::String message;
    } cases[] = {
        { "empty", cut (0), readError },
        { "171 bytes", cut (171), readError },
        { "171 bytes and a wrong magic", both (set8 (0, 'X'), cut (171)), readError },
        { "container magic", set8 (3, 'k'), magic },
        { "format magic", set8 (9, 'P'), magic },
        { "a wrong magic before a zero parameter count", both (set8 (8, 'x'), set32 (164, 0)), magic },
        { "172 bytes with one parameter", both (set32 (164, 1), cut (172)), paramList },
        { "no parameters", set32 (164, 0), paramList },
        { "1025 parameters", set32 (164, 1025), paramList },
        { "handles cut", cut (183), paramList },
        { "no programs", set32 (180, 0), noPrograms },
        { "1025 programs", set32 (180, 1025), noPrograms },
        { "programs 2^32 - 1", set32 (180, 0xffffffff), noPrograms },
        { "no programs before bad names", both (set32 (180, 0), set8 (184, 0)), noPrograms },
        { "first name marker", set8 (184, 0xfe), names },
        { "third marker byte", set8 (186, 0xfe), names },
        { "second name marker", set8 (199, 0), names },
        { "name length byte missing", cut (187), names },
        { "ends after the escape byte", both (set8 (187, 255), cut (188)), early },
        { "ends inside the escaped length", both (set8 (187, 255), cut (189)), early },
        { "escaped length past the end", set8 (187, 255), early },
        { "name text cut", cut (197), early },
        { "second name's length past the end", set8 (201, 200), early },
        { "block header cut", cut (217), early },
        { "block count negative", set32 (214, 0xffffffff), early },
        { "block count 2^30", set32 (214, 0x40000000), early },
        { "block count 2^31 - 1", set32 (214, 0x7fffffff), early },
        { "block values cut", cut (233), early },
        { "block's closing length runs past the end", set8 (233, 200), early },
        { "block count 3 of 2 past the end", both (set32 (262, 3), cut (285)), early },
        { "all handles foreign", both (set32 (168, 0xfffffff0), set32 (176, 0xfffffff1)), foreign },
    };

    TempFolder temp;
    for (const auto& c : cases)
    {
        auto bytes = goodBank();
        c.edit (bytes);
        // The Alpha trim must not leak into a failed result: the patches stay empty.
        const auto result = read (bytes, { { "Alpha", 2.0f } });
        EXPECT_FALSE (result.loaded) << c.what;
        EXPECT_EQ (c.message, result.error) << c.what;
        EXPECT_TRUE (result.patches.isEmpty()) << c.what;

        const auto file = temp.dir.getChildFile ("damaged.fxb");
        {
            // FileOutputStream opens an existing file at its end, so each case rewinds and
            // truncates before writing; otherwise later cases would also read earlier bytes.
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            out.setPosition (0);
            out.truncate();
            out.write (bytes.data(), bytes.size());
        }
        // Confirms the file holds exactly this case's bytes before it is loaded.
        ASSERT_EQ ((juce::int64) bytes.size(), file.getSize());
        const auto fromFile = Dulo::loadBankFile (file, {});
        EXPECT_FALSE (fromFile.loaded) << c.what;
        EXPECT_EQ (c.message, fromFile.error) << c.what;
        EXPECT_TRUE (fromFile.patches.isEmpty()) << c.what;
        // Through the file path, a failure also leaves the bank name empty.
        EXPECT_EQ (juce::String(), fromFile.bankName) << c.what;
    }
}

TEST (DuloBankFile, MissingFileOrFolderEndsSilently)
{
    TempFolder temp;
    // A null File, a missing file and a folder all fail with an empty message, unlike damaged
    // files, which always carry one.
    for (const auto& file : { juce::File(), temp.dir.getChildFile ("none.fxb"), temp.dir })
    {
        const auto result = Dulo::loadBankFile (file, {});
        EXPECT_FALSE (result.loaded);
        EXPECT_EQ (juce::String(), result.error);
    }
}

TEST (DuloBankFile, BlockCountsSpreadTheLastValue)
{
    // Counts other than the program count give every program the block's
    // last value; count 0 gives 0; the type decides integers or floats.
    const struct
    {
        int32_t type;
        std::vector<uint32_t> values;
        float first, second;
    } cases[] = {
        { 6, {}, 0.0f, 0.0f },
        { 6, { floatBits (1.25f) }, 1.25f, 1.25f },
        { 6, { floatBits (1.0f), floatBits (2.0f), floatBits (3.5f) }, 3.5f, 3.5f },
        { 6, { floatBits (-1.0f), floatBits (4.0f) }, -1.0f, 4.0f },
        { 0, { 7, 0xfffffff9 }, 7.0f, -7.0f },
        { 3, { floatBits (1.0f) }, (float) floatBits (1.0f), (float) floatBits (1.0f) },
    };

    for (const auto& c : cases)
    {
        // One handle (parameter 2) and two programs: a two-value block gives each program its own
        // value, and any other count spreads or zeroes the value. The type 3 case expects the
        // float's bit pattern as a whole number, so type 3 is read as an integer, as type 0 is;
        // 0xfffffff9 reads as -7.
        const auto bytes = handBuiltBank ({ fixtureHandle (2) }, { u"A", u"B" }, { { c.type, c.values, u"" } });
        const auto result = read (bytes);
        ASSERT_TRUE (result.loaded) << result.error;
        EXPECT_EQ (c.first, result.patches[0].values[2]) << c.values.size();
        EXPECT_EQ (c.second, result.patches[1].values[2]) << c.values.size();
        expectDefaultsExcept (result.patches[0], { 2 });
    }
}

TEST (DuloBankFile, LaterBlockOfAHandleWinsAndClosingTextsAreSkipped)
{
    // Handles 1, 3, 1 pair with the three blocks by position, so parameter 1 is set twice and
    // keeps the third block's 8.0. The closing texts between blocks must be skipped to keep that
    // pairing.
    const auto bytes = handBuiltBank ({ fixtureHandle (1), fixtureHandle (3), fixtureHandle (1) }, { u"One" },
                                      { { 6, { floatBits (5.0f) }, u"ignored text" },
                                        { 6, { floatBits (4.5f) }, u"more" },
                                        { 6, { floatBits (8.0f) }, u"" } });
    const auto result = read (bytes);
    ASSERT_TRUE (result.loaded) << result.error;
    EXPECT_EQ (8.0f, result.patches[0].values[1]);
    EXPECT_EQ (4.5f, result.patches[0].values[3]);

    // The last block's closing text may run past the end of the file.
    auto cutShort = handBuiltBank ({ fixtureHandle (1) }, { u"One" }, { { 6, { floatBits (5.0f) }, u"abcdef" } });
    // Drops six of the last closing text's twelve bytes but keeps its length byte; a cut that also
    // removes the length byte fails as 'ends early' in the damage cases.
    cutShort.resize (cutShort.size() - 6);
    const auto shortResult = read (cutShort);
    ASSERT_TRUE (shortResult.loaded) << shortResult.error;
    EXPECT_EQ (5.0f, shortResult.patches[0].values[1]);
}

TEST (DuloBankFile, ProgramNamesAreReadAsUtf16)
{
    std::u16string longName;
    for (int i = 0; i < 300; ++i)
        longName += (char16_t) (u'a' + i % 26);

    // Surrogates that do not form a pair are characters of their own.
    const juce::juce_wchar lone[] = { 'a', 0xd800, 'b', 0xdc00, 0 };
    const juce::juce_wchar trailing[] = { 'z', 0xd83d, 0 };
    const auto loneSurrogates = juce::String (juce::CharPointer_UTF32 (lone));
    const auto trailingHigh = juce::String (juce::CharPointer_UTF32 (trailing));

    // Each name goes in the first slot with 'Next' behind it, so every case also shows that the
    // reader moves past the whole stored text. Commas, line feeds, carriage returns and U+0085
    // become blanks; a NUL ends the name, though its remaining units are still skipped; the
    // 300-unit name needs the escaped length.
    const struct
    {
        std::u16string stored;
        bool escaped;
        juce::String expected;
    } cases[] = {
        { u"Soft, Warm,", false, "Soft  Warm " },
        { u"Bright\nPad\r\u0085", false, "Bright Pad  " },
        { std::u16string (u"Cut\0here", 8), false, "Cut" },
        { u"\U0001F3B9 keys", false, juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb9 keys")) },
        { u"Esc", true, "Esc" },
        { longName, true, juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) (longName + u'\0').c_str())) },
        { u"", false, "" },
        { std::u16string (u"a") + (char16_t) 0xd800 + u"b" + (char16_t) 0xdc00, false, loneSurrogates },
        { std::u16string (u"z") + (char16_t) 0xd83d, false, trailingHigh },
    };

    for (const auto& c : cases)
    {
        const auto bytes = handBuiltBank ({ fixtureHandle (0) }, { c.stored, u"Next" },
                                          { { 6, { floatBits (1.0f), floatBits (2.0f) }, u"" } }, c.escaped);
        const auto result = read (bytes);
        ASSERT_TRUE (result.loaded) << result.error;
        EXPECT_EQ (c.expected, result.patches[0].name);
        EXPECT_EQ (juce::String ("Next"), result.patches[1].name) << "the next name follows the text";
        EXPECT_EQ (2.0f, result.patches[1].values[0]);
    }
    // Checks that the expected string really has 300 characters, so the escaped case cannot pass
    // with a shorter name.
    EXPECT_EQ (300, juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) (longName + u'\0').c_str())).length());
}

// Line breaks in another tool's program names would split the saved bank
// text's lines; as blanks the bank comes back whole from a saved state.
TEST (DuloBankFile, NamesWithLineBreaksComeBackFromASavedState)
{
    // One name uses a line feed and the other CR LF; each line-break unit becomes a blank, so CR
    // LF yields two.
    const auto bytes = handBuiltBank ({ fixtureHandle (0) }, { u"Warm\nPad", u"Next\r\nOne" },
                                      { { 6, { floatBits (1.0f), floatBits (2.0f) }, u"" } });
    const auto result = read (bytes);
    ASSERT_TRUE (result.loaded) << result.error;

    // The patches go through bankThroughSavedState and must come back as two, with the names
    // intact; the second patch's value shows that nothing shifted.
    const auto restored = bankThroughSavedState (result.patches);
    ASSERT_EQ (2, restored.size());
    EXPECT_EQ (juce::String ("Warm Pad"), restored[0].name);
    EXPECT_EQ (juce::String ("Next  One"), restored[1].name);
    EXPECT_EQ (2.0f, restored[1].values[0]);
}

TEST (DuloBankFile, SavedNamesAreCutAt254Units)
{
    const juce::String a253 = juce::String::repeatedString ("a", 253);
    const juce::String emoji (juce::CharPointer_UTF8 ("\xf0\x9f\x98\x80"));
    // 300 'b' are cut to 254. 253 'a' plus an emoji (a two-unit surrogate pair, 255 units in all)
    // lose the whole emoji rather than half of it, leaving 253. 252 'a' plus the emoji fit exactly
    // at 254. An emoji and 'x' take 3.
    const struct
    {
        juce::String name;
        size_t units;
        juce::String loaded;
    } cases[] = {
        { juce::String::repeatedString ("b", 300), 254, juce::String::repeatedString ("b", 254) },
        { a253 + emoji, 253, a253 },
        { juce::String::repeatedString ("a", 252) + emoji, 254, juce::String::repeatedString ("a", 252) + emoji },
        { emoji + "x", 3, emoji + "x" },
    };

    for (const auto& c : cases)
    {
        auto bank = sampleBank();
        bank.getReference (0).name = c.name;
        const auto bytes = toBytes (Dulo::makeBankFileData (bank, 0));
        // Starts at the first name: 160 header bytes, the leading value and handle count (8), 150
        // handles (600) and the name count (4) add up to 772.
        Cursor cursor { bytes, 172 + 4 * 150 };
        EXPECT_EQ (c.units, cursor.text().size());
        const auto result = read (bytes);
        ASSERT_TRUE (result.loaded);
        EXPECT_EQ (c.loaded, result.patches[0].name);
        EXPECT_EQ (juce::String ("Patch 1"), result.patches[1].name);
    }
}
