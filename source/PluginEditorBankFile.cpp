/*
 * Converts a bank of patches to and from VST 2 bank-file bytes. makeBankFileData writes a
 * big-endian header and a little-endian chunk, and saveBankFile puts those bytes on disk.
 * readBankFileData walks the same layout with a bounds-checked Reader and rebuilds each patch by
 * matching each block's handle to a parameter, not by position. Blocks may therefore come in any
 * order or be absent, and absent ones give defaults. loadBankFile adds file access and the bank
 * name around the read.
 */
#include "PluginEditorBankFile.h"
#include "Params.h"
#include "PluginProcessorPatchText.h"

#include <cstdlib>
#include <cstring>

namespace Dulo
{
namespace
{
constexpr int headerSize = 160;
// Enough bytes for the header, the chunk tag, the parameter count at 164 and one more word, so the
// count can be read before it is checked.
constexpr int minFileSize = 172;
constexpr uint32_t chunkTag = 852174;
// Upper bound on both the parameter count and the program count read from a file, which keeps the
// handle list and the per-block vectors small.
constexpr uint32_t maxCount = 1024;
// The length must fit the single length byte, and the reader treats 255 there as an escape to a
// 16-bit length.
constexpr int maxNameUnits = 254;

void appendBigEndian (juce::MemoryOutputStream& out, uint32_t v)
{
    out.writeIntBigEndian ((int) v);
}

void appendTag (juce::MemoryOutputStream& out, const char* tag)
{
    out.write (tag, 4);
}

// FF FE FF, the unit count (at most 254) and the UTF-16LE units; a
// surrogate pair that does not fit whole is left out.
void appendName (juce::MemoryOutputStream& out, const juce::String& name)
{
    juce::Array<uint16_t> units;

    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = (uint32_t) p.getAndAdvance();

        // Characters above U+FFFF become a surrogate pair: U+1F600 gives 0xd83d, then 0xde00.
        if (c >= 0x10000)
        {
            if (units.size() + 2 > maxNameUnits)
                break;

            units.add ((uint16_t) (0xd800 + ((c - 0x10000) >> 10)));
            units.add ((uint16_t) (0xdc00 + ((c - 0x10000) & 0x3ff)));
        }
        else
        {
            if (units.size() + 1 > maxNameUnits)
                break;

            units.add ((uint16_t) c);
        }
    }

    out.writeByte ((char) 0xff);
    out.writeByte ((char) 0xfe);
    out.writeByte ((char) 0xff);
    out.writeByte ((char) units.size());

    for (auto u : units)
        out.writeShort ((short) u);
}

// Bounds-checked little-endian reads on the loaded bytes; positions are
// 64-bit so that no sum of a position and a count can wrap.
struct Reader
{
    const uint8_t* bytes;
    int64_t size;

    // The accessors do no checks of their own; each read relies on an earlier fits call that
    // covers it.
    bool fits (int64_t end) const noexcept { return end <= size; }
    uint8_t byte (int64_t pos) const noexcept { return bytes[pos]; }
    uint16_t u16 (int64_t pos) const noexcept { return (uint16_t) (bytes[pos] | (bytes[pos + 1] << 8)); }

    uint32_t u32 (int64_t pos) const noexcept
    {
        return (uint32_t) bytes[pos] | ((uint32_t) bytes[pos + 1] << 8)
               | ((uint32_t) bytes[pos + 2] << 16) | ((uint32_t) bytes[pos + 3] << 24);
    }

    bool tagAt (int64_t pos, const char* tag) const noexcept { return std::memcmp (bytes + pos, tag, 4) == 0; }
};

// The UTF-16LE text of `count` units at `pos`, ended early by a unit 0; a
// high surrogate followed by a low one is one character, any other unit is
// a character of its own.
juce::String decodeName (const Reader& in, int64_t pos, int count)
{
    juce::Array<juce::juce_wchar> chars;

    for (int i = 0; i < count; ++i)
    {
        const auto u = (uint32_t) in.u16 (pos + 2 * i);

        if (u == 0)
            break;

        if (u >= 0xd800 && u < 0xdc00 && i + 1 < count)
        {
            const auto low = (uint32_t) in.u16 (pos + 2 * (i + 1));

            if (low >= 0xdc00 && low < 0xe000)
            {
                // Example: 0xd83d followed by 0xde00 gives 0x10000 + (0x3d << 10) + 0x200 =
                // 0x1F600.
                chars.add ((juce::juce_wchar) (0x10000 + ((u - 0xd800) << 10) + (low - 0xdc00)));
                ++i;
                continue;
            }
        }

        chars.add ((juce::juce_wchar) u);
    }

    // The terminating 0 lets the array be read as a null-terminated UTF-32 string; a count of 0
    // yields an empty name.
    chars.add (0);
    return juce::String (juce::CharPointer_UTF32 (chars.getRawDataPointer()));
}

// A block's value at `pos`: a float for type 6, else an integer.
float blockValue (const Reader& in, int32_t type, int64_t pos)
{
    const auto raw = in.u32 (pos);

    // Every type other than 6 is read as a signed integer, so a stored -1 becomes -1.0f.
    if (type != 6)
        return (float) (int32_t) raw;

    float v;
    // Copies the bits into a float rather than casting the pointer.
    std::memcpy (&v, &raw, sizeof (v));
    return v;
}

BankFileLoad failure (const char* message)
{
    BankFileLoad result;
    result.error = message;
    return result;
}
} // namespace

uint32_t paramHandle (int index)
{
    // Skips the id's first character and parses the rest as hex, stopping at the first non-hex
    // character; an id "p1a" would give 26.
    return (uint32_t) std::strtoul (paramDefs[(size_t) index].id + 1, nullptr, 16);
}

juce::MemoryBlock makeBankFileData (const juce::Array<Patch>& patches, int currentProgram)
{
    juce::MemoryOutputStream chunk;
    // writeInt is little-endian, unlike the header's big-endian fields.
    chunk.writeInt ((int) chunkTag);
    chunk.writeInt (numParams);

    for (int i = 0; i < numParams; ++i)
        chunk.writeInt ((int) paramHandle (i));

    chunk.writeInt (patches.size());

    for (const auto& patch : patches)
        appendName (chunk, patch.name);

    // Blocks follow paramDefs order. A patch with fewer values than parameters contributes the
    // default for the missing ones.
    for (size_t i = 0; i < paramDefs.size(); ++i)
    {
        const auto choice = isChoice (paramDefs[i]);
        chunk.writeInt (choice ? 0 : 6);
        chunk.writeInt (patches.size());

        for (const auto& patch : patches)
        {
            const auto v = i < patch.values.size() ? patch.values[i] : paramDefs[i].defaultValue;

            if (choice)
                chunk.writeInt (juce::roundToInt (v));
            else
                chunk.writeFloat (v);
        }

        // The trailer is -1, then FF FE FF and a zero length byte, which is the 8 bytes the reader
        // skips.
        chunk.writeInt (-1);
        appendName (chunk, {});
    }

    const auto chunkSize = (uint32_t) chunk.getDataSize();
    juce::MemoryOutputStream file;
    appendTag (file, "CcnK");
    // Counts the file less its first 8 bytes: a 1000-byte chunk gives 1152.
    appendBigEndian (file, chunkSize + headerSize - 8);
    appendTag (file, "FBCh");
    appendBigEndian (file, 2);
    appendTag (file, "Dulo");
    appendBigEndian (file, 1);
    appendBigEndian (file, (uint32_t) patches.size());
    appendBigEndian (file, (uint32_t) currentProgram);
    // Eight 4-byte fields plus these 124 bytes bring the chunk-size field to offset 156, so the
    // chunk starts at 160.
    file.writeRepeatedByte (0, 124);
    appendBigEndian (file, chunkSize);
    file << chunk.getMemoryBlock();
    return file.getMemoryBlock();
}

BankFileSave saveBankFile (const juce::File& chosen, const juce::Array<Patch>& patches,
                           int currentProgram)
{
    BankFileSave result;

    // A cancelled chooser gives an empty file: the result is neither saved nor an error, so the
    // caller shows nothing.
    if (chosen == juce::File())
        return result;

    // The extension is forced, so a chosen "my.bank" is written as "my.fxb".
    const auto target = chosen.withFileExtension (bankFileExtension);

    const auto data = makeBankFileData (patches, currentProgram);

    if (! target.replaceWithData (data.getData(), data.getSize()))
    {
        result.error = bankSaveError;
        return result;
    }

    result.saved = true;
    result.bankName = target.getFileNameWithoutExtension();
    return result;
}

BankFileLoad readBankFileData (const juce::MemoryBlock& data, const std::map<juce::String, float>& factoryTrims)
{
    const Reader in { static_cast<const uint8_t*> (data.getData()), (int64_t) data.getSize() };

    if (in.size < minFileSize)
        return failure (bankReadError);

    if (! in.tagAt (0, "CcnK") || ! in.tagAt (8, "FBCh"))
        return failure (bankMagicError);

    const auto n = in.u32 (164);

    // Checked before any handle is read; 64-bit arithmetic keeps 172 + 4n from wrapping, and n =
    // 1024 needs 4268 bytes.
    if (n == 0 || n > maxCount || ! in.fits (172 + 4 * (int64_t) n))
        return failure (bankParamListError);

    std::vector<uint32_t> handles;

    for (uint32_t k = 0; k < n; ++k)
        handles.push_back (in.u32 (168 + 4 * (int64_t) k));

    // The program count follows the handles; the fits check above already covers its four bytes.
    const auto m = in.u32 (168 + 4 * (int64_t) n);

    if (m == 0 || m > maxCount)
        return failure (bankNoProgramsError);

    juce::StringArray names;
    auto q = 172 + 4 * (int64_t) n;

    for (uint32_t j = 0; j < m; ++j)
    {
        // A name's 4-byte prefix must be in range before any byte of it is read.
        if (! in.fits (q + 4) || in.byte (q) != 0xff || in.byte (q + 1) != 0xfe || in.byte (q + 2) != 0xff)
            return failure (bankNamesError);

        int units = in.byte (q + 3);
        auto text = q + 4;

        // A length byte of 255 means a 16-bit length follows the prefix, and the text starts two
        // bytes later.
        if (units == 255)
        {
            if (! in.fits (q + 6))
                return failure (bankEndsEarlyError);

            units = in.u16 (q + 4);
            text = q + 6;
        }

        if (! in.fits (text + 2 * (int64_t) units))
            return failure (bankEndsEarlyError);

        names.add (decodeName (in, text, units));
        q = text + 2 * (int64_t) units;
    }

    std::map<uint32_t, std::vector<float>> blocks;

    for (uint32_t k = 0; k < n; ++k)
    {
        if (! in.fits (q + 8))
            return failure (bankEndsEarlyError);

        const auto type = (int32_t) in.u32 (q);
        // Read as signed, so a count with its top bit set comes out negative and is refused.
        const auto count = (int64_t) (int32_t) in.u32 (q + 4);

        // The 16 bytes cover the block's type and count plus the 8-byte trailer through its length
        // byte.
        if (count < 0 || ! in.fits (q + 16 + 4 * count))
            return failure (bankEndsEarlyError);

        // As many values as programs give one each; any other nonzero count
        // leaves every program with the block's last value.
        std::vector<float> values (m, 0.0f);

        // Example with m = 3: a count of 3 fills values[0..2]; a count of 5 reads only index 4 and
        // copies it to all three; a count of 0 runs no loop and leaves zeros.
        for (int64_t i = count == (int64_t) m ? 0 : count - 1; i < count; ++i)
        {
            const auto v = blockValue (in, type, q + 8 + 4 * i);

            if (count == (int64_t) m)
                values[(size_t) i] = v;
            else
                std::fill (values.begin(), values.end(), v);
        }

        // A handle that appears twice keeps its later block.
        blocks[handles[k]] = std::move (values);
        const auto r = q + 8 + 4 * count;
        // r + 7 is the trailer's length byte; its units are skipped, so a length of 0 leaves q at
        // r + 8.
        q = r + 8 + 2 * (int64_t) in.byte (r + 7);
    }

    // At least one block must carry a handle of this plug-in's parameters, or the file is refused.
    bool known = false;

    for (int i = 0; i < numParams; ++i)
        known = known || blocks.count (paramHandle (i)) > 0;

    if (! known)
        return failure (bankForeignError);

    BankFileLoad result;

    for (uint32_t j = 0; j < m; ++j)
    {
        Patch patch;
        patch.name = PatchText::storedName (names[(int) j]);
        const auto trim = factoryTrims.find (patch.name);
        // The trim is looked up by the cleaned name, so a factory name still finds its trim after
        // the cleanup.
        patch.trim = trim != factoryTrims.end() ? trim->second : 1.0f;

        for (int i = 0; i < numParams; ++i)
        {
            const auto block = blocks.find (paramHandle (i));
            // Each block vector holds m entries, so index j is in range.
            patch.values.push_back (block != blocks.end() ? block->second[j] : paramDefs[(size_t) i].defaultValue);
        }

        result.patches.add (std::move (patch));
    }

    result.loaded = true;
    return result;
}

BankFileLoad loadBankFile (const juce::File& file, const std::map<juce::String, float>& factoryTrims)
{
    if (! file.existsAsFile())
        return {};

    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
        return failure (bankReadError);

    auto result = readBankFileData (data, factoryTrims);

    // The name is set only on success, so a failed load carries no bank name.
    if (result.loaded)
        result.bankName = file.getFileNameWithoutExtension();

    return result;
}
} // namespace Dulo
