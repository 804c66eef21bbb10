#include "PluginProcessor.h"

#include "ParamsRoles.h"
#include "engine/Phase.h"
#include "engine/Pitch.h"
#include "engine/Sine.h"

#include <cmath>

using namespace Dulo;

namespace
{
constexpr int subBlock = 32;

// Movement LFO j runs at the movement rate times this factor.
constexpr float movementRatio[6] = { 0.58f, 0.72f, 0.86f, 1.14f, 1.28f, 1.42f };

// The modulation channels of `modBuffers`.
enum ModChannel
{
    tavoVibrato = 0,
    firstMovementLfo = 1,
    tavoNoise = 7,
    pluckVibrato = 8,
    exciter = 9,
    harmonics = 10
};

struct HostClock
{
    bool hasPosition = false;
    bool isPlaying = false;
    double bpm = 0.0;
    double ppq = 0.0;
};

HostClock readClock (juce::AudioPlayHead* playHead, double defaultBpm)
{
    HostClock clock { false, false, defaultBpm, 0.0 };
    if (playHead == nullptr)
        return clock;
    const auto position = playHead->getPosition();
    if (! position.hasValue())
        return clock;
    clock.hasPosition = true;
    clock.isPlaying = position->getIsPlaying();
    clock.bpm = position->getBpm().orFallback (defaultBpm);
    clock.ppq = position->getPpqPosition().orFallback (0.0);
    return clock;
}
} // namespace

// One block: program change, engine state, modulation, host clock, then
// 32-sample sub-blocks of MIDI, arpeggiators and voices into the two mono
// buses, which are conditioned and run through both effect chains.
void DuloProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    const double sr = getSampleRate();

    ensureScratch (n);
    buffer.clear();
    if (! (sr > 0.0))
    {
        midi.clear();
        return;
    }

    if (programChangePending.exchange (false))
        silenceAll();
    updateStates (sr);
    fillModulation (n);

    const auto clock = readClock (getPlayHead(), defaultBpm);
    if (clock.isPlaying && ! wasPlaying)
        lastStep[0] = lastStep[1] = -1;
    wasPlaying = clock.isPlaying;
    const double beatsPerSample = clock.bpm / 60.0 / sr;

    const float bendTavo = std::round (param (Role::Osc1BendRange));
    const float bendPluck = std::round (param (Role::Osc2BendRange));

    tavoBus.clear (0, 0, n);
    pluckBus.clear (0, 0, n);

    auto event = midi.cbegin();
    for (int start = 0; start < n; start += subBlock)
    {
        const int count = std::min (subBlock, n - start);
        for (; event != midi.cend() && (*event).samplePosition < start + count; ++event)
            handleMidi ((*event).getMessage(), bendTavo, bendPluck);

        runArps (start, count, clock.ppq, beatsPerSample, clock.hasPosition, clock.isPlaying);
        renderVoices (start, count);
    }
    midi.clear();

    conditionBuses (n);
    runTavoChain (buffer, n);
    runPluckChain (buffer, n);
    runOutputStage (buffer, n);
}

// Program change and controllers 120 and 123: every voice stops at once and
// both arpeggiators forget their notes; effect tails ring on.
void DuloProcessor::silenceAll() noexcept
{
    tavoPart.reset();
    pluckPart.reset();
    for (auto& arp : arps)
        arp.reset();
}

namespace
{
// Each phase in [0, 1) of a block becomes amplitude x sin (2 pi phase), in
// one pass that vectorises.
void scaledSines (float* x, float amplitude, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        x[i] = amplitude * sinTwoPi (x[i]);
}
} // namespace

// Vibratos, movement LFOs, pink noise, the exciter and the harmonics signal
// for the whole block; the voices read them by sample position. One pass
// steps the phases (increments taken as their fractions) and draws the
// noise; the sines follow, channel by channel. The first movement LFO's
// channel holds the exciter's phases until the LFOs are written.
void DuloProcessor::fillModulation (int numSamples) noexcept
{
    const float sr = (float) getSampleRate();
    const float tavoVibAmt = 0.5f * param (Role::Osc1VibAmt);
    const float pluckVibAmt = 0.5f * param (Role::Osc2VibAmt);
    const float tavoVibInc = wrappedIncrement (pitchHz (param (Role::Osc1VibRate)) / sr);
    const float pluckVibInc = wrappedIncrement (pitchHz (param (Role::Osc2VibRate)) / sr);
    const float exciterInc = wrappedIncrement (pitchHz (param (Role::Osc2AliasAmt)) / sr);
    const float harmonicsInc = wrappedIncrement (pitchHz (param (Role::Osc2HarmonicsPitch)) / sr);

    auto* vibT = modBuffers.getWritePointer (tavoVibrato);
    auto* noiseT = modBuffers.getWritePointer (tavoNoise);
    auto* vibP = modBuffers.getWritePointer (pluckVibrato);
    auto* exc = modBuffers.getWritePointer (exciter);
    auto* harm = modBuffers.getWritePointer (harmonics);
    auto* excPhase = modBuffers.getWritePointer (firstMovementLfo);

    for (int i = 0; i < numSamples; ++i)
    {
        vibT[i] = modPhases[0];
        advancePhase (modPhases[0], tavoVibInc);
        noiseT[i] = pinkNoise[0].process (2.0f * modRandom.nextFloat() - 1.0f);
        vibP[i] = modPhases[1];
        advancePhase (modPhases[1], pluckVibInc);
        exc[i] = pinkNoise[1].process (2.0f * modRandom.nextFloat() - 1.0f);
        excPhase[i] = modPhases[2];
        advancePhase (modPhases[2], exciterInc);
        harm[i] = modPhases[3];
        advancePhase (modPhases[3], harmonicsInc);
    }

    scaledSines (vibT, tavoVibAmt, numSamples);
    scaledSines (vibP, pluckVibAmt, numSamples);
    scaledSines (harm, 5.0f, numSamples);
    for (int i = 0; i < numSamples; ++i)
        exc[i] = 0.5f * (5.0f * sinTwoPi (excPhase[i]) + 2.5f * (5.0f * exc[i]));

    const float movementHz = pitchHz (param (Role::Osc1WaveMovement));
    for (int j = 0; j < 6; ++j)
    {
        auto* lfo = modBuffers.getWritePointer (firstMovementLfo + j);
        float& phase = modPhases[4 + j];
        const float increment = wrappedIncrement (movementHz * movementRatio[j] / sr);
        for (int i = 0; i < numSamples; ++i)
        {
            lfo[i] = phase;
            advancePhase (phase, increment);
        }
        scaledSines (lfo, 5.0f, numSamples);
        tavoState.movementLfo[(size_t) j] = modBuffers.getReadPointer (firstMovementLfo + j);
    }

    tavoState.vibrato = modBuffers.getReadPointer (tavoVibrato);
    tavoState.noise = modBuffers.getReadPointer (tavoNoise);
    pluckState.vibrato = modBuffers.getReadPointer (pluckVibrato);
    pluckState.exciter = modBuffers.getReadPointer (exciter);
    pluckState.harmonics = modBuffers.getReadPointer (harmonics);
}

// Routes one MIDI message by key range to each engine's voice pool and
// arpeggiator; the ranges are read afresh for every note.
void DuloProcessor::handleMidi (const juce::MidiMessage& message, float bendTavo, float bendPluck)
{
    if (message.isNoteOn() || message.isNoteOff())
    {
        const int key = message.getNoteNumber();
        const bool inTavo = rangeKey (param (Role::Osc1LowerRange)) <= key && key <= rangeKey (param (Role::Osc1UpperRange));
        const bool inPluck = rangeKey (param (Role::Osc2LowerRange)) <= key && key <= rangeKey (param (Role::Osc2UpperRange));

        if (message.isNoteOn())
        {
            const float velocity = message.getFloatVelocity();
            if (inTavo)
            {
                tavoPart.noteOn (key, velocity, tavoState, monoMode[0], retrigger[0]);
                arps[0].noteOn (key, velocity, arpSettings[0]);
            }
            if (inPluck)
            {
                pluckPart.noteOn (key, velocity, pluckState, monoMode[1], retrigger[1]);
                arps[1].noteOn (key, velocity, arpSettings[1]);
            }
            return;
        }
        if (inTavo)
        {
            tavoPart.noteOff (key, tavoState, monoMode[0], retrigger[0]);
            arps[0].noteOff (key);
        }
        if (inPluck)
        {
            pluckPart.noteOff (key, pluckState, monoMode[1], retrigger[1]);
            arps[1].noteOff (key);
        }
        return;
    }

    if (message.isControllerOfType (120) || message.isControllerOfType (123))
    {
        silenceAll();
    }
    else if (message.isPitchWheel())
    {
        const float wheel = (float) (message.getPitchWheelValue() - 8192) / 8192.0f;
        tavoState.bend = bendTavo * wheel / 12.0f;
        pluckState.bend = bendPluck * wheel / 12.0f;
    }
}

void DuloProcessor::renderVoices (int start, int count) noexcept
{
    auto* tavo = tavoBus.getWritePointer (0);
    for (auto& voice : tavoPart.voices)
        if (voice.active)
            voice.render (tavo, start, count, tavoState);

    auto* pluck = pluckBus.getWritePointer (0);
    for (auto& voice : pluckPart.voices)
        if (voice.active)
            voice.render (pluck, start, count, pluckState);
}

// Each bus: a non-finite sample becomes 0, the rest is held to +-50, then a
// 5 Hz DC blocker.
void DuloProcessor::conditionBuses (int numSamples) noexcept
{
    const float pole = 1.0f - 31.415928f / (float) getSampleRate();
    juce::AudioBuffer<float>* buses[2] = { &tavoBus, &pluckBus };
    for (int b = 0; b < 2; ++b)
    {
        auto* x = buses[b]->getWritePointer (0);
        for (int i = 0; i < numSamples; ++i)
        {
            const float clean = std::isfinite (x[i]) ? juce::jlimit (-50.0f, 50.0f, x[i]) : 0.0f;
            x[i] = busDc.process (b, clean, pole);
        }
    }
}
