#include "PluginProcessor.h"

#include "ParamsChoices.h"
#include "ParamsRoles.h"
#include "engine/Pitch.h"
#include "engine/WaveBank.h"

#include <cmath>

using namespace Dulo;

namespace
{
constexpr size_t reservedArpEvents = 256;

int choiceIndex (float raw) noexcept { return juce::roundToInt (raw); }
} // namespace

// A host that sends a non-finite value gets the bottom of the range, so no
// NaN reaches a delay-line index or a filter.
float DuloProcessor::param (int slot) const noexcept
{
    const int index = ids()[slot];
    const float value = rawValues[(size_t) index]->load (std::memory_order_relaxed);
    return std::isfinite (value) ? value : paramDefs[(size_t) index].min;
}

// Silences everything and sizes every delay line for the new rate; the
// modulation sources, the chorus LFOs and the pitch-wheel bend run on.
void DuloProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    WaveBank::get();

    tavoPart.reset();
    pluckPart.reset();
    for (auto& voice : pluckPart.voices)
        voice.prepare (sampleRate);

    for (auto& arp : arps)
        arp.reset();
    arpEvents.reserve (reservedArpEvents);
    lastStep[0] = lastStep[1] = -1;
    freeClockPpq[0] = freeClockPpq[1] = 0.0;
    freeClockRunning[0] = freeClockRunning[1] = false;
    wasPlaying = false;

    ensureScratch (std::max (maximumExpectedSamplesPerBlock, subBlock));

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
}

// Converts the parameters into the engines' records once per block.
void DuloProcessor::updateStates (double sampleRate) noexcept
{
    tavoState.sampleRate = sampleRate;
    tavoState.wave = juce::jlimit (0, 10, choiceIndex (param (Role::Osc1WaveType)));
    tavoState.detuneWidth = param (Role::Osc1DetuneWidth);
    tavoState.detuneAmt = param (Role::Osc1DetuneAmt);
    tavoState.noiseTone = param (Role::Osc1NoiseTone);
    tavoState.noiseAmt = param (Role::Osc1NoiseAmt);
    tavoState.attack = param (Role::Osc1Attack);
    tavoState.decay = param (Role::Osc1Decay);
    tavoState.sustain = param (Role::Osc1Sustain);
    tavoState.release = param (Role::Osc1Release);
    tavoState.vibDelay = param (Role::Osc1VibDelay);
    tavoState.velocityDepth = param (Role::Osc1Velocity);
    tavoState.portamento = param (Role::Osc1MonophonicPortamento);
    tavoState.octave = (float) (choiceIndex (param (Role::Osc1Octave)) - 2);

    pluckState.sampleRate = sampleRate;
    pluckState.wave = juce::jlimit (0, 3, choiceIndex (param (Role::Osc2WaveType)));
    pluckState.basePitch = std::round (param (Role::Osc2BasePitch));
    pluckState.harshTone = param (Role::Osc2HarshTone);
    pluckState.noteSwell = param (Role::Osc2NoteSwell);
    pluckState.velToTone = param (Role::Osc2VelocitytoTone);
    pluckState.velToVolume = param (Role::Osc2VelocitytoVolume);
    pluckState.preCutoff = param (Role::Osc2PreFltCutoff);
    pluckState.preRes = param (Role::Osc2PreFltRes);
    pluckState.preEnvAmt = param (Role::Osc2PreFltEnvAmt);
    pluckState.preFilterOn = param (Role::Osc2PreFltOn) < 5.0f;
    pluckState.attack = param (Role::Osc2Attack);
    pluckState.decay = param (Role::Osc2Decay);
    pluckState.sustain = param (Role::Osc2Sustain);
    pluckState.release = param (Role::Osc2Release);
    pluckState.envDelay = (int32_t) (sampleRate * (param (Role::Osc2EnvelopeDelay) * 0.001));
    pluckState.harmonicsAmt = param (Role::Osc2HarmonicsAmt);
    pluckState.harmonicsKeyFollow = param (Role::Osc2HarmonicsKeyFollow);
    pluckState.harmonicsLength = param (Role::Osc2HarmonicsLength);
    pluckState.harmonicsReverse = choiceIndex (param (Role::Osc2HarmonicsKeyTrackReverse)) == 1;
    pluckState.harmonicsShape = choiceIndex (param (Role::Osc2HarmonicsKeyTrackShape));
    pluckState.detune = std::round (param (Role::Osc2NoteDetune) * 12.0f) / 12.0f + param (Role::Osc2FineDetune);
    pluckState.portamento = param (Role::Osc2MonophonicPortamento);
    pluckState.vibDelay = param (Role::Osc2VibDelay);
    pluckState.transientAttack = param (Role::Osc2TransientsAttack);
    pluckState.transientDecay = param (Role::Osc2TransientsDecay);
    pluckState.transientAmt = param (Role::Osc2TransientsAmt);
    pluckState.postCutoff = param (Role::Osc2PostFltCutoff);
    pluckState.postRes = param (Role::Osc2PostFltRes);
    pluckState.postTrackShape = choiceIndex (param (Role::Osc2PostFltTrackShape));

    monoMode[0] = param (Role::Osc1MonoPoly) < 5.0f;
    monoMode[1] = param (Role::Osc2Mono) < 5.0f;
    retrigger[0] = param (Role::Osc1MonoRetrigger) >= 5.0f;
    retrigger[1] = param (Role::Osc2Retrigger) >= 5.0f;

    for (int k = 0; k < 2; ++k)
    {
        const int base = k * Role::arpSlotCount;
        const int octaveSlot = Role::Arpeg1Octave + base;
        arpSettings[k].direction = choiceIndex (param (Role::Arpeg1Direction + base));
        arpSettings[k].octaveSpan = (int32_t) choiceNumber (ids()[octaveSlot], choiceIndex (param (octaveSlot)));
        arpSettings[k].latch = choiceIndex (param (Role::Arpeg1Latch + base)) == 1;
    }
}
