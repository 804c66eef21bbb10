#include "PluginProcessor.h"

#include "ParamsChoices.h"

using namespace Dulo;

int DuloProcessor::getNumPrograms() { return bank.size(); }

int DuloProcessor::getCurrentProgram() { return currentProgram.load (std::memory_order_acquire); }

// Pushes the patch's values into the parameters (the host hears of each),
// takes its trim and asks the audio thread to silence the voices.
void DuloProcessor::setCurrentProgram (int index)
{
    if (! bank.contains (index))
        return;

    const auto& patch = bank[index];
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
    return bank.contains (index) ? bank[index].name : juce::String();
}

void DuloProcessor::changeProgramName (int index, const juce::String& newName)
{
    if (bank.rename (index, newName))
        tellHostProgramChanged();
}

void DuloProcessor::tellHostProgramChanged()
{
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

// Selects the first program of a bank that was just replaced.
void DuloProcessor::selectFirstProgram()
{
    setCurrentProgram (0);
    tellHostProgramChanged();
}

Patch DuloProcessor::currentPatch() const
{
    auto patch = bank[currentProgram.load (std::memory_order_acquire)];
    patch.values.resize ((size_t) numParams, 0.0f);
    for (int i = 0; i < numParams; ++i)
    {
        const float raw = rawValues[(size_t) i]->load (std::memory_order_relaxed);
        patch.values[(size_t) i] = isChoice (paramDefs[(size_t) i]) ? choiceNumber (i, juce::roundToInt (raw)) : raw;
    }
    return patch;
}

Patch DuloProcessor::captureCurrentPatch()
{
    auto patch = currentPatch();
    bank.store (getCurrentProgram(), patch);
    return patch;
}

void DuloProcessor::replaceCurrentPatch (const Patch& patch)
{
    const int index = getCurrentProgram();
    bank.store (index, patch);
    setCurrentProgram (index);
    tellHostProgramChanged();
}

void DuloProcessor::replaceBank (const juce::Array<Patch>& patches, const juce::String& name)
{
    if (patches.isEmpty())
        return;
    bank.replace (patches, name);
    selectFirstProgram();
}

void DuloProcessor::nameBank (const juce::String& name) { bank.setName (name); }

void DuloProcessor::restoreFactoryBank()
{
    bank.restoreFactory();
    selectFirstProgram();
}
