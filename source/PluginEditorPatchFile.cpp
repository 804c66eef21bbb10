/*
 * Saves a patch as XML and reads one back, with no access to the processor. makePatchXml builds
 * the document that savePatchFile writes. loadPatchFile reads the file's bytes and turns them into
 * XML through fileXml. It then passes the root to readPatchXml, which lays the file's values over
 * a copy of the current patch.
 */
#include "PluginEditorPatchFile.h"

#include "CheckedNumber.h"
#include "CheckedXml.h"
#include "Params.h"
#include "PluginProcessorPatchText.h"

#include <algorithm>
#include <vector>

namespace Dulo
{
std::unique_ptr<juce::XmlElement> makePatchXml (const Patch& patch)
{
    auto root = std::make_unique<juce::XmlElement> ("DULOPatch");
    root->setAttribute ("name", patch.name);

    for (size_t i = 0; i < paramDefs.size(); ++i)
    {
        auto* param = root->createNewChildElement ("PARAM");
        param->setAttribute ("id", paramDefs[i].id);
        param->setAttribute ("name", paramDefs[i].name);
        // A patch holding fewer values than paramDefs writes 0 for the rest, so each parameter
        // still gets its PARAM element.
        param->setAttribute ("value", i < patch.values.size() ? (double) patch.values[i] : 0.0);
    }

    return root;
}

juce::String savePatchFile (const juce::File& chosen, const Patch& patch)
{
    // An empty file, as from a cancelled chooser, writes nothing and reports no error.
    if (chosen == juce::File())
        return {};

    const auto target = chosen.withFileExtension (patchFileExtension);
    return makePatchXml (patch)->writeTo (target) ? juce::String() : juce::String (patchSaveError);
}

PatchFileLoad readPatchXml (const juce::XmlElement* root, const juce::String& fileName,
                            const Patch& current)
{
    PatchFileLoad result;

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase ("DULOPatch"))
    {
        result.error = patchLoadError;
        return result;
    }

    // Starting from the current patch keeps each parameter the file does not name at its present
    // value.
    result.patch = current;
    // Pads a short value list with 0 up to numParams, so the indexed writes below stay in range.
    result.patch.values.resize ((size_t) numParams, 0.0f);

    for (auto* param : root->getChildIterator())
    {
        if (! param->getTagName().equalsIgnoreCase ("PARAM"))
            continue;

        const auto id = param->getStringAttribute ("id");
        const auto value = (float) readNumber (param->getStringAttribute ("value"));

        // The loop does not stop at a match, so a later PARAM with the same id overwrites an
        // earlier one; an id matching no definition changes nothing.
        for (size_t i = 0; i < paramDefs.size(); ++i)
            if (id == paramDefs[i].id)
                result.patch.values[i] = value;
    }

    const auto name = root->hasAttribute ("name") ? root->getStringAttribute ("name") : fileName;
    result.patch.name = PatchText::storedName (name);
    // The file carries no trim, so every loaded patch plays at 1.0.
    result.patch.trim = 1.0f;
    result.loaded = true;
    return result;
}

namespace
{
bool hasUtf16ByteOrderMark (const unsigned char* bytes, int length) noexcept
{
    // FF FE marks little-endian text, FE FF big-endian.
    return length >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff));
}

// The text after a UTF-16 byte-order mark, read in the mark's byte order up
// to the first zero character; pairs of surrogates become one character.
juce::String utf16Text (const unsigned char* bytes, int length)
{
    const bool bigEndian = bytes[0] == 0xfe;
    std::vector<juce::CharPointer_UTF16::CharType> units;
    // Reads two bytes per unit after the mark; with an odd length the last byte is dropped (length
    // 7 reads bytes 2-3 and 4-5, skips 6).
    for (int i = 2; i + 1 < length; i += 2)
    {
        const int high = bigEndian ? bytes[i] : bytes[i + 1], low = bigEndian ? bytes[i + 1] : bytes[i];
        units.push_back ((juce::CharPointer_UTF16::CharType) ((high << 8) | low));
    }
    // CharPointer_UTF16 reads up to the first zero unit, so a zero inside the file ends the text
    // there.
    units.push_back (0);
    return juce::String (juce::CharPointer_UTF16 (units.data()));
}

// The file's XML, or null when it is not XML that JUCE's reader can take
// safely. Like that reader, this takes UTF-16 after its byte-order mark and
// otherwise UTF-8 after an optional mark, and ends the text at a zero byte.
std::unique_ptr<juce::XmlElement> fileXml (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return {};
    auto* bytes = static_cast<const unsigned char*> (data.getData());
    int length = (int) data.getSize();
    if (hasUtf16ByteOrderMark (bytes, length))
    {
        const auto text = utf16Text (bytes, length);
        return parseCheckedXml (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
    }
    // Skips a UTF-8 byte-order mark so the parser sees only the text.
    if (length >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
        bytes += 3, length -= 3;
    // Ends the text at the first zero byte, or keeps the whole length when there is none.
    length = (int) (std::find (bytes, bytes + length, 0) - bytes);
    return parseCheckedXml (reinterpret_cast<const char*> (bytes), length);
}
} // namespace

PatchFileLoad loadPatchFile (const juce::File& file, const Patch& current)
{
    // A missing path or a folder gives the default result: not loaded, no message.
    if (! file.existsAsFile())
        return {};

    const auto root = fileXml (file);
    return readPatchXml (root.get(), file.getFileNameWithoutExtension(), current);
}
} // namespace Dulo
