#include "PluginProcessor.h"

#include "ParamsRoles.h"
#include "engine/Phase.h"
#include "engine/Pitch.h"
#include "engine/RandomFloats.h"
#include "engine/Sine.h"

#include <algorithm>
#include <cmath>
#include <iterator>

using namespace Dulo;

namespace
{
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
    harmonics = 10,
    exciterPhase = 11
};

struct HostClock
{
    bool hasPosition = false;
    bool isPlaying = false;
    double bpm = 0.0;
    double ppq = 0.0;
};

// A host that gives no position in beats gives the arpeggiators nothing to
// step on, playing or not: they run on their own clock then, as without a
// play head, at the host's tempo when it gives one.
HostClock readClock (juce::AudioPlayHead* playHead, double defaultBpm)
{
    HostClock clock { false, false, defaultBpm, 0.0 };
    if (playHead == nullptr)
        return clock;
    const auto position = playHead->getPosition();
    if (! position.hasValue())
        return clock;
    clock.bpm = position->getBpm().orFallback (defaultBpm);
    const auto ppq = position->getPpqPosition();
    if (! ppq.hasValue())
        return clock;
    clock.hasPosition = true;
    clock.isPlaying = position->getIsPlaying();
    clock.ppq = *ppq;
    return clock;
}
} // namespace

// One block: program change, restored values told to the host, engine
// state, modulation, host clock, then 32-sample sub-blocks of MIDI,
// arpeggiators and voices into the two mono buses, which are conditioned and
// run through both effect chains.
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
    announceRestoredValues();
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

    // The voices render lazily: up to a sub-block's start only when a MIDI
    // message or an arpeggiator note is about to reach them there, or a
    // note-off waits there for the end of its note's first sub-block; else
    // on through the next sub-blocks in one call (a voice renders the same
    // samples in one call as in pieces).
    renderedTo = 0;
    auto event = midi.cbegin();
    for (int start = 0; start < n; start += subBlock)
    {
        const int count = std::min (subBlock, n - start);
        endSlice (start);
        for (; event != midi.cend() && (*event).samplePosition < start + count; ++event)
        {
            renderVoicesTo (start);
            handleMidi ((*event).getMessage(), bendTavo, bendPluck);
        }

        runArps (start, count, clock.ppq, beatsPerSample, clock.hasPosition, clock.isPlaying);
    }
    renderVoicesTo (n);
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
// Each phase in [0, 1) of a block becomes amplitude x sin (2 pi phase),
// four lanes at a time.
void scaledSines (float* x, float amplitude, int numSamples) noexcept
{
    const Quad gain { amplitude, amplitude, amplitude, amplitude };
    transformInPlace (
        x, numSamples, [gain] (Quad phase) { return gain * sinTwoPi (phase); },
        [amplitude] (float phase) { return amplitude * sinTwoPi (phase); });
}

// Two pink noises over a block from one generator, whose draws go in turn
// to the first and the second; the filters run as two lanes, and they and
// the seed run in locals that the sample stores cannot alias.
void pinkNoises (juce::Random& random, PinkNoiseFilter (&filters)[2], float* first, float* second,
                 int numSamples) noexcept
{
    RandomFloats white { (uint64_t) random.getSeed() };
    PinkNoisePair pair (filters[0], filters[1]);
    for (int i = 0; i < numSamples; ++i)
    {
        float whiteA, whiteB;
        white.nextPair (whiteA, whiteB);
        const auto pink = pair.process (Quad { 2.0f * whiteA - 1.0f, 2.0f * whiteB - 1.0f, 0.0f, 0.0f });
        first[i] = pink[0];
        second[i] = pink[1];
    }
    pair.store (filters[0], filters[1]);
    random.setSeed ((juce::int64) white.seed);
}

constexpr int numModPhases = 10;

// Each channel receives its phase before every step; the phases run side by
// side in locals that the sample stores cannot alias.
void phaseRamps (float* const (&out)[numModPhases], float (&phases)[numModPhases],
                 const float (&increments)[numModPhases], int numSamples) noexcept
{
    float p[numModPhases];
    std::copy (std::begin (phases), std::end (phases), p);
    for (int i = 0; i < numSamples; ++i)
    {
        for (int j = 0; j < numModPhases; ++j)
        {
            out[j][i] = p[j];
            advancePhase (p[j], increments[j]);
        }
    }
    std::copy (std::begin (p), std::end (p), phases);
}
} // namespace

// Vibratos, movement LFOs, pink noise, the exciter and the harmonics signal
// for the whole block; the voices read them by sample position. One pass
// draws the noise, one steps all ten phases (increments taken as their
// fractions), then the sines follow, channel by channel.
void DuloProcessor::fillModulation (int numSamples) noexcept
{
    const float sr = (float) getSampleRate();
    const float tavoVibAmt = 0.5f * param (Role::Osc1VibAmt);
    const float pluckVibAmt = 0.5f * param (Role::Osc2VibAmt);
    const float movementHz = pitchHz (param (Role::Osc1WaveMovement));

    auto* vibT = modBuffers.getWritePointer (tavoVibrato);
    auto* vibP = modBuffers.getWritePointer (pluckVibrato);
    auto* exc = modBuffers.getWritePointer (exciter);
    auto* harm = modBuffers.getWritePointer (harmonics);
    auto* excPhase = modBuffers.getWritePointer (exciterPhase);
    float* lfo[6];
    for (int j = 0; j < 6; ++j)
        lfo[j] = modBuffers.getWritePointer (firstMovementLfo + j);

    pinkNoises (modRandom, pinkNoise, modBuffers.getWritePointer (tavoNoise), exc, numSamples);

    float* const ramps[numModPhases] = { vibT, vibP, excPhase, harm, lfo[0], lfo[1], lfo[2], lfo[3], lfo[4], lfo[5] };
    float increments[numModPhases] = { pitchHz (param (Role::Osc1VibRate)), pitchHz (param (Role::Osc2VibRate)),
                                       pitchHz (param (Role::Osc2AliasAmt)),
                                       pitchHz (param (Role::Osc2HarmonicsPitch)) };
    for (int j = 0; j < 6; ++j)
        increments[4 + j] = movementHz * movementRatio[j];
    for (auto& increment : increments)
        increment = wrappedIncrement (increment / sr);
    phaseRamps (ramps, modPhases, increments, numSamples);

    scaledSines (vibT, tavoVibAmt, numSamples);
    scaledSines (vibP, pluckVibAmt, numSamples);
    scaledSines (harm, 5.0f, numSamples);
    scaledSines (excPhase, 5.0f, numSamples);
    for (int i = 0; i < numSamples; ++i)
        exc[i] = 0.5f * (excPhase[i] + 2.5f * (5.0f * exc[i]));
    for (int j = 0; j < 6; ++j)
    {
        scaledSines (lfo[j], 5.0f, numSamples);
        tavoState.movementLfo[(size_t) j] = lfo[j];
    }

    tavoState.vibrato = vibT;
    tavoState.noise = modBuffers.getReadPointer (tavoNoise);
    pluckState.vibrato = vibP;
    pluckState.exciter = exc;
    pluckState.harmonics = harm;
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

// A note-off that reached a voice in the sub-block that started it applies
// here, at the start of the next one, once that sub-block has rendered.
void DuloProcessor::endSlice (int start) noexcept
{
    if (tavoPart.endingsWaiting() || pluckPart.endingsWaiting())
        renderVoicesTo (start);
    tavoPart.nextSlice (tavoState, retrigger[0]);
    pluckPart.nextSlice (pluckState, retrigger[1]);
}

void DuloProcessor::renderVoicesTo (int end) noexcept
{
    const int start = renderedTo;
    const int count = end - start;
    if (count <= 0)
        return;
    renderedTo = end;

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
// 5 Hz DC blocker. Both buses run in one pass, their blockers' recursions
// side by side, in a local copy that the sample stores cannot alias.
void DuloProcessor::conditionBuses (int numSamples) noexcept
{
    const float pole = 1.0f - 31.415928f / (float) getSampleRate();
    auto clean = [] (float x) { return std::isfinite (x) ? juce::jlimit (-50.0f, 50.0f, x) : 0.0f; };
    auto* tavo = tavoBus.getWritePointer (0);
    auto* pluck = pluckBus.getWritePointer (0);
    DcBlockers dc = busDc;
    for (int i = 0; i < numSamples; ++i)
    {
        tavo[i] = dc.process (0, clean (tavo[i]), pole);
        pluck[i] = dc.process (1, clean (pluck[i]), pole);
    }
    busDc = dc;
}
