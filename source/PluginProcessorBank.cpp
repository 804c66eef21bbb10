#include "PluginProcessorBank.h"

#include "DuloAssets.h"
#include "Params.h"
#include "PluginProcessorPatchText.h"

namespace Dulo
{
namespace
{
constexpr int maxNameLength = 40;

// The non-blank lines of an embedded text.
juce::StringArray linesOf (const char* data, int size)
{
    auto lines = juce::StringArray::fromLines (juce::String::createStringFromData (data, size));
    lines.removeEmptyStrings (true);
    return lines;
}

// Every patch carries one value per parameter: a short list is completed
// with the defaults, a long one cut.
void completeValues (std::vector<float>& values)
{
    for (size_t j = values.size(); j < (size_t) numParams; ++j)
        values.push_back (paramDefs[j].defaultValue);
    values.resize ((size_t) numParams);
}

Patch parseFactoryPatch (const juce::String& line)
{
    const auto tokens = PatchText::fields (line);

    Patch patch;
    patch.name = tokens.isEmpty() ? juce::String() : tokens[0];
    for (int t = 1; t < tokens.size(); ++t)
        patch.values.push_back (PatchText::number (tokens[t]));
    completeValues (patch.values);
    return patch;
}
} // namespace

Bank::Bank() { restoreFactory(); }

void Bank::restoreFactory()
{
    const auto lines = linesOf (DuloAssets::factory_csv, DuloAssets::factory_csvSize);
    const auto trimLines = linesOf (DuloAssets::trims_txt, DuloAssets::trims_txtSize);

    patches.clear();
    for (int i = 0; i < lines.size(); ++i)
    {
        auto patch = parseFactoryPatch (lines[i]);
        if (i < trimLines.size())
            patch.trim = PatchText::trim (trimLines[i]);
        trims[patch.name] = patch.trim;
        patches.add (std::move (patch));
    }
    bankName = factoryName;
    modified = false;
}

bool Bank::rename (int index, const juce::String& newName)
{
    const auto trimmed = newName.trim();
    if (! contains (index) || trimmed.isEmpty())
        return false;

    patches.getReference (index).name = PatchText::storedName (trimmed).substring (0, maxNameLength);
    modified = true;
    return true;
}

void Bank::store (int index, Patch patch)
{
    if (! contains (index))
        return;
    completeValues (patch.values);
    patches.set (index, std::move (patch));
    modified = true;
}

void Bank::replace (juce::Array<Patch> newPatches, const juce::String& newName)
{
    if (newPatches.isEmpty())
        return;
    for (auto& patch : newPatches)
        completeValues (patch.values);
    patches.swapWith (newPatches);
    bankName = newName;
    modified = true;
}

void Bank::setName (const juce::String& newName)
{
    bankName = newName;
    modified = true;
}

juce::String Bank::toText() const
{
    juce::String text;
    for (const auto& patch : patches)
    {
        text << patch.name << "," << juce::String ((double) patch.trim, 4);
        for (const float value : patch.values)
            text << "," << juce::String ((double) value, 5);
        text << "\n";
    }
    return text;
}

juce::Array<Patch> Bank::patchesFromText (const juce::String& text)
{
    juce::Array<Patch> result;
    for (const auto& line : juce::StringArray::fromLines (text))
    {
        const auto tokens = PatchText::fields (line);
        if (tokens.size() < 2)
            continue;

        Patch patch;
        patch.name = tokens[0];
        patch.trim = PatchText::trim (tokens[1]);
        for (int k = 0; k < numParams; ++k)
            patch.values.push_back (k + 2 < tokens.size() ? PatchText::number (tokens[k + 2])
                                                          : paramDefs[(size_t) k].defaultValue);
        result.add (std::move (patch));
    }
    return result;
}
} // namespace Dulo
