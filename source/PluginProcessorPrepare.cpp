#include "PluginProcessor.h"

#include "ParamsChoices.h"
#include "ParamsRoles.h"
#include "engine/Pitch.h"
#include "engine/WaveBank.h"

#include <cmath>
#include <cstring>

using namespace Dulo;

namespace
{
constexpr size_t reservedSliceMessages = 256;

int choiceIndex (float raw) noexcept { return juce::roundToInt (raw); }
} // namespace

// The role values in one pass (relaxed loads), so that a block reads each
// parameter once and sees one value of it throughout; read again only after
// some parameter has changed, and says whether they were. A host that sends
// a non-finite value gets the bottom of the range, so no NaN reaches a
// delay-line index or a filter.
bool DuloProcessor::readRoleValues() noexcept
{
    if (! takeFlag (valuesChanged.raised))
        return false;
    for (size_t slot = 0; slot < roleValues.size(); ++slot)
    {
        const float value = roleAtomics[slot]->load (std::memory_order_relaxed);
        roleValues[slot] = std::isfinite (value) ? value : roleFloors[slot];
    }
    return true;
}

// Silences everything and sizes every delay line for the new rate; the
// modulation sources, the chorus LFOs and the pitch-wheel bend run on.
void DuloProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    WaveBank::get();

    tavo.prepare (sampleRate);
    pluck.prepare (sampleRate);
    sliceMidi.reserve (reservedSliceMessages);
    wasPlaying = false;

    ensureScratch (std::max (maximumExpectedSamplesPerBlock, subBlock));
    readRoleValues();
    lastBlockRate = 0.0;

    settleChainClocks();
    phaser.prepare (sampleRate);
    ensemble.prepare (sampleRate);
    echo.prepare (sampleRate);
    chorus.prepare (sampleRate);
    toneLowpass.reset();
    toneHighpass.reset();
    for (auto* reverb : { &reverbTavo, &reverbPluck })
    {
        reverb->setSampleRate (sampleRate);
        reverb->reset();
    }
    outDc.reset();
    busDc.reset();
    tavoSleep = {};
    pluckSleep = {};

    updateStates (sampleRate);
}

// Grows the buses and scratch buffers to hold a block; never shrinks them.
void DuloProcessor::ensureScratch (int numSamples)
{
    if (tavoBus.getNumSamples() >= numSamples)
        return;
    tavoBus.setSize (1, numSamples);
    pluckBus.setSize (1, numSamples);
    fxScratch.setSize (4, numSamples);
    modBuffers.setSize (12, numSamples);
    tickSines.setSize (numTickSines, numSamples);
    tickSinesStride = (size_t) (numSamples + 63) / 64;
    tickSinesKnown.assign (numTickSines * tickSinesStride, 0);
}

// The engines' records follow the block's role values and rate: they are
// converted again only when some value's bits or the rate differ from what
// they were last converted from, which gives the same records.
void DuloProcessor::updateStates (double sampleRate) noexcept
{
    if (sampleRate == statesRate && std::memcmp (roleValues.data(), statesFrom.data(), sizeof roleValues) == 0)
        return;
    statesFrom = roleValues;
    statesRate = sampleRate;
    convertStates (sampleRate);
}

// Converts the role values into the engines' records.
void DuloProcessor::convertStates (double sampleRate) noexcept
{
    tavo.state.sampleRate = sampleRate;
    tavo.state.wave = juce::jlimit (0, 10, choiceIndex (param (Role::Osc1WaveType)));
    tavo.state.detuneWidth = param (Role::Osc1DetuneWidth);
    tavo.state.detuneAmt = param (Role::Osc1DetuneAmt);
    tavo.state.noiseTone = param (Role::Osc1NoiseTone);
    tavo.state.noiseAmt = param (Role::Osc1NoiseAmt);
    tavo.state.attack = param (Role::Osc1Attack);
    tavo.state.decay = param (Role::Osc1Decay);
    tavo.state.sustain = param (Role::Osc1Sustain);
    tavo.state.release = param (Role::Osc1Release);
    tavo.state.vibDelay = param (Role::Osc1VibDelay);
    tavo.state.velocityDepth = param (Role::Osc1Velocity);
    tavo.state.portamento = param (Role::Osc1MonophonicPortamento);
    tavo.state.octave = (float) (choiceIndex (param (Role::Osc1Octave)) - 2);

    pluck.state.sampleRate = sampleRate;
    pluck.state.wave = juce::jlimit (0, 3, choiceIndex (param (Role::Osc2WaveType)));
    pluck.state.basePitch = std::round (param (Role::Osc2BasePitch));
    pluck.state.harshTone = param (Role::Osc2HarshTone);
    pluck.state.noteSwell = param (Role::Osc2NoteSwell);
    pluck.state.velToTone = param (Role::Osc2VelocitytoTone);
    pluck.state.velToVolume = param (Role::Osc2VelocitytoVolume);
    pluck.state.preCutoff = param (Role::Osc2PreFltCutoff);
    pluck.state.preRes = param (Role::Osc2PreFltRes);
    pluck.state.preEnvAmt = param (Role::Osc2PreFltEnvAmt);
    pluck.state.preFilterOn = param (Role::Osc2PreFltOn) < 5.0f;
    pluck.state.attack = param (Role::Osc2Attack);
    pluck.state.decay = param (Role::Osc2Decay);
    pluck.state.sustain = param (Role::Osc2Sustain);
    pluck.state.release = param (Role::Osc2Release);
    pluck.state.envDelay = (int32_t) (sampleRate * (param (Role::Osc2EnvelopeDelay) * 0.001));
    pluck.state.harmonicsAmt = param (Role::Osc2HarmonicsAmt);
    pluck.state.harmonicsKeyFollow = param (Role::Osc2HarmonicsKeyFollow);
    pluck.state.harmonicsLength = param (Role::Osc2HarmonicsLength);
    pluck.state.harmonicsReverse = choiceIndex (param (Role::Osc2HarmonicsKeyTrackReverse)) == 1;
    pluck.state.harmonicsShape = choiceIndex (param (Role::Osc2HarmonicsKeyTrackShape));
    pluck.state.detune = std::round (param (Role::Osc2NoteDetune) * 12.0f) / 12.0f + param (Role::Osc2FineDetune);
    pluck.state.portamento = param (Role::Osc2MonophonicPortamento);
    pluck.state.vibDelay = param (Role::Osc2VibDelay);
    pluck.state.transientAttack = param (Role::Osc2TransientsAttack);
    pluck.state.transientDecay = param (Role::Osc2TransientsDecay);
    pluck.state.transientAmt = param (Role::Osc2TransientsAmt);
    pluck.state.postCutoff = param (Role::Osc2PostFltCutoff);
    pluck.state.postRes = param (Role::Osc2PostFltRes);
    pluck.state.postTrackShape = choiceIndex (param (Role::Osc2PostFltTrackShape));

    updateSettings (tavo.settings, Role::Osc1MonoPoly, Role::Osc1MonoRetrigger, Role::Osc1BendRange, 0);
    updateSettings (pluck.settings, Role::Osc2Mono, Role::Osc2Retrigger, Role::Osc2BendRange, 1);
}

// An engine's play mode, bend range and arpeggiator `k`'s settings; the
// second arpeggiator's slots are laid out like the first one's.
void DuloProcessor::updateSettings (EngineSettings& settings, int monoSlot, int retriggerSlot, int bendSlot, int k) noexcept
{
    settings.mono = param (monoSlot) < 5.0f;
    settings.retrigger = param (retriggerSlot) >= 5.0f;
    settings.bendRange = std::round (param (bendSlot));

    const int base = k * Role::arpSlotCount;
    auto& arp = settings.arp;
    const int octaveSlot = Role::Arpeg1Octave + base;
    const int divSlot = Role::Arpeg1ClockDivide + base;
    arp.direction = choiceIndex (param (Role::Arpeg1Direction + base));
    arp.octaveSpan = (int32_t) choiceNumber (ids()[octaveSlot], choiceIndex (param (octaveSlot)));
    arp.latch = choiceIndex (param (Role::Arpeg1Latch + base)) == 1;
    arp.div = choiceNumber (ids()[divSlot], choiceIndex (param (divSlot)));
    arp.gated = choiceIndex (param (Role::Arpeg1GateOnoff + base)) == 1;
    arp.openGates = 0;
    for (int g = 0; g < 16; ++g)
        if (param (Role::Arpeg1GatePosition1 + base + g) >= 5.0f)
            arp.openGates |= (uint16_t) (1u << g);
}
