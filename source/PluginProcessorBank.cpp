#include "PluginProcessor.h"

#include "DuloAssets.h"
#include "ParamsChoices.h"
#include "PluginProcessorPatchText.h"

using namespace Dulo;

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

// Every patch carries one value per parameter: a short line is completed
// with the defaults, a long one cut.
void completeValues (std::vector<float>& values)
{
    for (size_t j = values.size(); j < (size_t) numParams; ++j)
        values.push_back (paramDefs[j].defaultValue);
    values.resize ((size_t) numParams);
}

DuloProcessor::Patch parsePatch (const juce::String& line)
{
    const auto tokens = PatchText::fields (line);

    DuloProcessor::Patch patch;
    patch.name = tokens.isEmpty() ? juce::String() : tokens[0];
    for (int t = 1; t < tokens.size(); ++t)
        patch.values.push_back (PatchText::number (tokens[t]));
    completeValues (patch.values);
    return patch;
}
} // namespace

void DuloProcessor::loadPatches()
{
    const auto lines = linesOf (DuloAssets::factory_csv, DuloAssets::factory_csvSize);
    const auto trims = linesOf (DuloAssets::trims_txt, DuloAssets::trims_txtSize);

    patches.clear();
    for (int i = 0; i < lines.size(); ++i)
    {
        auto patch = parsePatch (lines[i]);
        if (i < trims.size())
            patch.trim = PatchText::trim (trims[i]);
        factoryTrims[patch.name] = patch.trim;
        patches.add (std::move (patch));
    }
}

void DuloProcessor::restoreFactoryBank()
{
    loadPatches();
    bankName = factoryBankName;
    bankModified = false;
}

int DuloProcessor::getNumPrograms() { return patches.size(); }

int DuloProcessor::getCurrentProgram() { return currentProgram.load (std::memory_order_acquire); }

// Pushes the patch's values into the parameters (the host hears of each),
// takes its trim and asks the audio thread to silence the voices.
void DuloProcessor::setCurrentProgram (int index)
{
    if ((unsigned) index >= (unsigned) patches.size())
        return;

    const auto& patch = patches.getReference (index);
    currentProgram.store (index, std::memory_order_release);
    currentTrim.store (patch.trim, std::memory_order_release);

    const auto count = std::min (patch.values.size(), (size_t) numParams);
    for (size_t j = 0; j < count; ++j)
        if (auto* parameter = apvts.getParameter (paramDefs[j].id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (bankToParam ((int) j, patch.values[j])));

    if (! juce::MessageManager::existsAndIsCurrentThread())
        programPushedOffMessageThread.store (true, std::memory_order_release);
    programChangePending.store (true, std::memory_order_release);
}

const juce::String DuloProcessor::getProgramName (int index)
{
    if ((unsigned) index >= (unsigned) patches.size())
        return {};
    return patches.getReference (index).name;
}

// Trimmed, commas and control characters turned into blanks, at most 40
// characters; an empty name changes nothing.
void DuloProcessor::changeProgramName (int index, const juce::String& newName)
{
    if ((unsigned) index >= (unsigned) patches.size())
        return;
    const auto trimmed = newName.trim();
    if (trimmed.isEmpty())
        return;

    patches.getReference (index).name = PatchText::storedName (trimmed).substring (0, maxNameLength);
    bankModified = true;
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

void DuloProcessor::captureCurrent (Patch& patch) const
{
    patch.values.resize ((size_t) numParams, 0.0f);
    for (int i = 0; i < numParams; ++i)
    {
        const float raw = rawValues[(size_t) i]->load (std::memory_order_relaxed);
        patch.values[(size_t) i] = isChoice (paramDefs[(size_t) i]) ? choiceNumber (i, juce::roundToInt (raw)) : raw;
    }
}
