/*
 * Builds the host parameters from paramDefs and wires them for lock-free reads by the audio
 * thread. The constructor works in order: the parameter tree first, then each parameter's raw
 * atomic, then the role slots that alias them, then program 0. The rest answers JUCE's fixed
 * queries about buses, MIDI, tail and editor.
 */
#include "PluginProcessor.h"

#include "ParamsChoices.h"
#include "PluginEditor.h"

namespace
{
std::unique_ptr<juce::RangedAudioParameter> makeParameter (int index)
{
    const auto& def = Dulo::paramDefs[(size_t) index];
    const juce::ParameterID id { def.id, 1 };

    if (Dulo::isChoice (def))
    {
        // Defaults are kept in bank units; bankToParam turns a choice's default into its item
        // index.
        const auto defaultItem = (int) Dulo::bankToParam (index, def.defaultValue);
        return std::make_unique<juce::AudioParameterChoice> (id, def.name, Dulo::choices()[(size_t) index].labels,
                                                             defaultItem);
    }

    return std::make_unique<juce::AudioParameterFloat> (id, def.name, juce::NormalisableRange<float> (def.min, def.max),
                                                        def.defaultValue);
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (int i = 0; i < Dulo::numParams; ++i)
        layout.add (makeParameter (i));
    return layout;
}
} // namespace

DuloProcessor::DuloProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, juce::Identifier ("DULO"), createParameterLayout())
{
    for (size_t i = 0; i < rawValues.size(); ++i)
    {
        // Keeps the tree's own atomic for lock-free reads; the listener raises valuesChanged on
        // each change.
        rawValues[i] = apvts.getRawParameterValue (Dulo::paramDefs[i].id);
        apvts.addParameterListener (Dulo::paramDefs[i].id, &valuesChanged);
    }
    for (size_t slot = 0; slot < roleAtomics.size(); ++slot)
    {
        const auto index = (size_t) Dulo::ids()[(int) slot];
        // Role slots share rawValues' pointers, so a slot and its parameter read the same atomic.
        roleAtomics[slot] = rawValues[index];
        roleFloors[slot] = Dulo::paramDefs[index].min;
    }

    // Starts the processor on the bank's first program.
    setCurrentProgram (0);
}

DuloProcessor::~DuloProcessor()
{
    // destructionLock is declared before apvts and so is destroyed after it, holding the message
    // thread off until the tree is gone.
    destructionLock.emplace();
}

juce::RangedAudioParameter* DuloProcessor::parameterById (const juce::String& id) const
{
    return apvts.getParameter (id);
}

void DuloProcessor::seedRandomness (juce::int64 noiseSeed, juce::int64 firstVoiceSeed)
{
    modRandom.setSeed (noiseSeed);
    // Post-increment gives voice i the seed firstVoiceSeed + i.
    for (auto& voice : tavo.part.voices)
        voice.rng.setSeed (firstVoiceSeed++);
}

// A release store, so a thread that acquires the new trim also sees the writes made before it.
void DuloProcessor::setOutputTrim (float trim) noexcept { currentTrim.store (trim, std::memory_order_release); }

const juce::String DuloProcessor::getName() const { return "DULO"; }

void DuloProcessor::releaseResources() {}

bool DuloProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

double DuloProcessor::getTailLengthSeconds() const { return 8.0; }
bool DuloProcessor::acceptsMidi() const { return true; }
bool DuloProcessor::producesMidi() const { return false; }
bool DuloProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* DuloProcessor::createEditor() { return new DuloEditor (*this); }
bool DuloProcessor::hasEditor() const { return true; }

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new DuloProcessor(); }
