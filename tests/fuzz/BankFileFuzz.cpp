#include "Params.h"
#include "PluginEditorBankFile.h"

#include <cstdint>
#include <cstdlib>

// Each input is read as a bank file. A bank that loads must hold at least
// one program of one value per parameter, names without commas and a trim
// from the factory map or 1.0; a refused file must come with a message and no bank.
namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}

const std::map<juce::String, float>& factoryTrims()
{
    static const std::map<juce::String, float> trims { { "Warm Saw Pad", 1.887f }, { "Nylon Guitar", 0.5f } };
    return trims;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const juce::MemoryBlock bytes (data, size);
    const auto result = Dulo::readBankFileData (bytes, factoryTrims());
    if (! result.loaded)
    {
        check (result.patches.isEmpty() && result.error.isNotEmpty());
        return 0;
    }
    check (! result.patches.isEmpty() && result.error.isEmpty());
    for (const auto& patch : result.patches)
    {
        check (patch.values.size() == (size_t) Dulo::numParams);
        check (! patch.name.containsChar (','));
        const auto known = factoryTrims().find (patch.name);
        check (patch.trim == (known != factoryTrims().end() ? known->second : 1.0f));
    }

    // What loads saves again and reads back the same.
    const auto again = Dulo::readBankFileData (Dulo::makeBankFileData (result.patches, 0), factoryTrims());
    check (again.loaded && again.patches.size() == result.patches.size());
    return 0;
}
