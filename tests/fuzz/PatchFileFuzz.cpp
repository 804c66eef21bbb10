#include "Params.h"
#include "PluginEditorPatchFile.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdlib>

// Each input is written to a patch file and loaded over a fixed current
// patch. A patch that loads keeps one value per parameter and a name
// without a comma; a refused file comes with the fixed message (a missing
// one, which an empty input leaves, with none) and leaves the patch it was
// given untouched.
namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}

const Dulo::Patch& currentPatch()
{
    static const Dulo::Patch patch = [] {
        Dulo::Patch p;
        p.name = "Current";
        for (const auto& def : Dulo::paramDefs)
            p.values.push_back (def.defaultValue);
        return p;
    }();
    return patch;
}

const juce::File& scratchFile()
{
    static const juce::File file = juce::File::createTempFile ("dulopatch");
    return file;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    check (scratchFile().replaceWithData (data, size));
    const auto before = currentPatch().values;
    const auto result = Dulo::loadPatchFile (scratchFile(), currentPatch());
    check (currentPatch().values == before);
    if (! result.loaded)
    {
        // An empty input deletes the file: a missing file is passed over.
        check (result.error.isNotEmpty() != (size == 0));
        return 0;
    }
    check (result.patch.values.size() == (size_t) Dulo::numParams);
    check (! result.patch.name.containsChar (','));
    return 0;
}
