#include "PluginProcessor.h"

#include "ParamsChoices.h"

using namespace Dulo;

int DuloProcessor::getNumPrograms() { return bank.size(); }

int DuloProcessor::getCurrentProgram() { return currentProgram.load (std::memory_order_acquire); }

// Pushes a copy of the patch's values into the parameters (the host hears of
// each, the bank's lock not held), takes its trim and asks the audio thread
// to silence the voices.
void DuloProcessor::setCurrentProgram (int index)
{
    const auto selected = bank.patch (index);
    if (! selected.has_value())
        return;

    const auto& patch = *selected;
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
    return bank.patchName (index);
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

// Selects a program of a bank that just changed; the host hears of the
// change.
void DuloProcessor::selectChangedProgram (int index)
{
    setCurrentProgram (index);
    tellHostProgramChanged();
}

std::optional<Patch> DuloProcessor::patchAt (int index) const { return bank.patch (index); }

juce::Array<Patch> DuloProcessor::bankPatches() const { return bank.all(); }

juce::String DuloProcessor::bankName() const { return bank.name(); }

bool DuloProcessor::isBankModified() const { return bank.isModified(); }

const std::map<juce::String, float>& DuloProcessor::factoryTrims() const noexcept { return bank.factoryTrims(); }

// Outside the bank (another thread replaced it with a smaller one since the
// program was selected) the patch is a blank one.
Patch DuloProcessor::currentPatch() const
{
    auto patch = bank.patch (currentProgram.load (std::memory_order_acquire)).value_or (Patch());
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
    selectChangedProgram (index);
}

void DuloProcessor::replaceBank (const juce::Array<Patch>& patches, const juce::String& name)
{
    if (patches.isEmpty())
        return;
    bank.replace (patches, name);
    selectChangedProgram (0);
}

void DuloProcessor::nameBank (const juce::String& name) { bank.setName (name); }

void DuloProcessor::restoreFactoryBank()
{
    bank.restoreFactory();
    selectChangedProgram (0);
}
