#pragma once

#include "PluginProcessorPatch.h"

#include <juce_core/juce_core.h>

#include <memory>

// One patch as a small XML document: a "DULOPatch" root carrying the patch
// name and one empty "PARAM" element per parameter (id, name, value in bank
// units). The trim is not stored. These functions touch no processor: the
// caller captures the current values before and applies the result after.
namespace Dulo
{
inline constexpr const char* patchFileExtension = "dulopatch";
inline constexpr const char* patchSaveError = "The patch could not be saved there.";
inline constexpr const char* patchLoadError = "This is not an DULO patch file.";

// The document for a patch: root "DULOPatch" with "name", then a "PARAM"
// child with "id", "name" and "value" for each parameter in paramDefs order.
std::unique_ptr<juce::XmlElement> makePatchXml (const Patch& patch);

// Writes the patch to `chosen` with its extension set to "dulopatch", through
// a temporary file that replaces the target only once completely written.
// Returns "" on success, else patchSaveError. When a file was chosen the
// caller first captures the current values into the current patch (which
// stands even when the write fails); an empty `chosen` writes nothing and
// returns "".
juce::String savePatchFile (const juce::File& chosen, const Patch& patch);

// Outcome of reading a patch file: loaded with the new patch, or not loaded
// with a message (empty when the action ends silently).
struct PatchFileLoad
{
    bool loaded = false;
    Patch patch;
    juce::String error;
};

// Reads a patch file over `current` (the current patch holding the current
// parameter values, see DuloProcessor::currentPatch). Ids are matched
// exactly, the later of two equal ids wins, a missing or unreadable value
// reads 0, unknown ids are skipped; the name is the root's "name" or
// else the file name without extension, commas and control characters
// turned into blanks; trim 1.0.
// A missing file or a folder: not loaded, no message. Not XML or another
// root tag (compared ignoring case): not loaded, patchLoadError.
// On success the caller stores the patch as the current one and selects it
// again.
PatchFileLoad loadPatchFile (const juce::File& file, const Patch& current);

// The same on a document already parsed (null when parsing failed);
// `fileName` names the patch when the root has no "name".
PatchFileLoad readPatchXml (const juce::XmlElement* root, const juce::String& fileName,
                            const Patch& current);
} // namespace Dulo
