#include "PluginProcessor.h"

#include "ParamsRoles.h"
#include "engine/Phase.h"
#include "engine/PhaseJump.h"
#include "engine/PhaseRamp.h"
#include "engine/Pitch.h"
#include "engine/RandomFloats.h"
#include "engine/Sine.h"
#include "engine/TargetClones.h"

#include <algorithm>
#include <array>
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

// Each phase in [0, 1) of a block becomes amplitude x sin (2 pi phase):
// eight lanes at a time in the AVX2 build (`inOctets`), then four at a
// time, the rest one by one.
void scaledSines (float* x, float amplitude, int numSamples, bool inOctets) noexcept
{
    int i = 0;
    for (; inOctets && i + 8 <= numSamples; i += 8)
    {
        Octet phases;
        loadOctet (phases, x + i);
        storeOctet (x + i, amplitude * sinTwoPi (phases));
    }
    transformInPlace (
        x + i, numSamples - i, [amplitude] (Quad phase) { return amplitude * sinTwoPi (phase); },
        [amplitude] (float phase) { return amplitude * sinTwoPi (phase); });
}

// The harmonics signal from its phases, and the exciter from its phases
// and its noise, which `exciter` holds before. Built for AVX2 beside the
// baseline (TargetClones.h).
DULO_AVX2_CLONES void exciterAndHarmonics (float* exciter, float* exciterPhase, float* harmonics,
                                           int numSamples) noexcept
{
    const bool inOctets = avx2ClonesRun();
    scaledSines (harmonics, 5.0f, numSamples, inOctets);
    scaledSines (exciterPhase, 5.0f, numSamples, inOctets);
    for (int i = 0; i < numSamples; ++i)
        exciter[i] = 0.5f * (exciterPhase[i] + 2.5f * (5.0f * exciter[i]));
}

// Two pink noises over a block from one generator, whose draws go in turn
// to the first and the second: a chunk's draws at a time, then their pairs
// through both filters as lanes; the filters and the seed run in locals
// that the sample stores cannot alias. Built for AVX2 beside the baseline
// (TargetClones.h), whose three-operand forms spare the register copies.
constexpr int noiseChunk = 64;

DULO_AVX2_CLONES void pinkNoises (juce::Random& random, PinkNoiseFilter (&filters)[2], float* first, float* second,
                                  int numSamples) noexcept
{
    RandomFloats white { (uint64_t) random.getSeed() };
    PinkNoisePair pair (filters[0], filters[1]);
    float draws[2 * noiseChunk];
    for (int start = 0; start < numSamples; start += noiseChunk)
    {
        const int count = std::min (noiseChunk, numSamples - start);
        white.fill (draws, 2 * count);
        const auto whites = [&draws] (int i) { return 2.0f * loadQuad (draws + 2 * i) - 1.0f; };
        int i = 0;
        for (; i + 4 <= count; i += 4)
        {
            const Quad early = pair.processTwo (whites (i));
            const Quad late = pair.processTwo (whites (i + 2));
            storeQuad (first + start + i, evenLanes (early, late));
            storeQuad (second + start + i, oddLanes (early, late));
        }
        for (; i < count; ++i)
        {
            const Quad draw { draws[2 * i], draws[2 * i + 1], draws[2 * i], draws[2 * i + 1] };
            const auto pink = pair.process (2.0f * draw - 1.0f);
            first[start + i] = pink[0];
            second[start + i] = pink[1];
        }
    }
    pair.store (filters[0], filters[1]);
    random.setSeed ((juce::int64) white.seed);
}

constexpr int numModPhases = 10;

// How many samples of owed noise are drawn through the filters when the
// noise is read again; the draws before them are skipped. The filters'
// slowest pole, 0.99886, shrinks what came before by 1e-12 over them, far
// below a float's precision, so the states come out as if every draw had
// been filtered.
constexpr int64_t noiseMemory = 24576;

// The phases of `modPhases` that the signals read at every sample (the
// exciter's and the harmonics'), which run at audio rates: each channel
// receives its phase before every step; the phases run side by side in
// locals that the sample stores cannot alias.
constexpr int firstSamplePhase = 2;
constexpr int numSamplePhases = 2;

void phaseRamps (float* const (&out)[numSamplePhases], float* phases, const float* increments, int numSamples) noexcept
{
    float p[numSamplePhases];
    std::copy (phases, phases + numSamplePhases, p);
    for (int i = 0; i < numSamples; ++i)
    {
        for (int j = 0; j < numSamplePhases; ++j)
        {
            out[j][i] = p[j];
            advancePhase (p[j], increments[j]);
        }
    }
    std::copy (p, p + numSamplePhases, phases);
}
} // namespace

// Vibratos, movement LFOs, pink noise, the exciter and the harmonics signal
// for the whole block; the voices read them by sample position. One pass
// draws the noise, one steps the exciter's and harmonics' phases
// (increments taken as their fractions), then their sines follow, channel
// by channel. The vibratos and movement LFOs, read at control ticks only,
// are slow: their phases are written as ramps of runs (PhaseRamp), and their
// sines are worked out as they are read (SineSignal), into `tickSines`.
void DuloProcessor::fillModulation (int numSamples) noexcept
{
    modulationFilled = true;
    settleModulation (numSamples);
    const float tavoVibAmt = 0.5f * param (Role::Osc1VibAmt);
    const float pluckVibAmt = 0.5f * param (Role::Osc2VibAmt);

    auto* vibT = modBuffers.getWritePointer (tavoVibrato);
    auto* vibP = modBuffers.getWritePointer (pluckVibrato);
    auto* exc = modBuffers.getWritePointer (exciter);
    auto* harm = modBuffers.getWritePointer (harmonics);
    auto* excPhase = modBuffers.getWritePointer (exciterPhase);
    float* lfo[6];
    for (int j = 0; j < 6; ++j)
        lfo[j] = modBuffers.getWritePointer (firstMovementLfo + j);

    pinkNoises (modRandom, pinkNoise, modBuffers.getWritePointer (tavoNoise), exc, numSamples);

    const float* increments = modulationIncrements (modulationClocks()).data();
    phaseRamps ({ excPhase, harm }, modPhases + firstSamplePhase, increments + firstSamplePhase, numSamples);
    float* const tickRamps[numTickSines] = { vibT, lfo[0], lfo[1], lfo[2], lfo[3], lfo[4], lfo[5], vibP };
    constexpr int tickPhase[numTickSines] = { 0, 4, 5, 6, 7, 8, 9, 1 };
    for (int j = 0; j < numTickSines; ++j)
    {
        float& phase = modPhases[tickPhase[j]];
        phase = tickPhaseRamps[j].write (tickRamps[j], phase, increments[tickPhase[j]], numSamples);
    }

    exciterAndHarmonics (exc, excPhase, harm, numSamples);

    const auto words = (size_t) (numSamples + 63) / 64;
    const auto tickSine = [&] (int slot, const float* phases, float amplitude) {
        uint64_t* known = tickSinesKnown.data() + (size_t) slot * tickSinesStride;
        std::fill (known, known + words, (uint64_t) 0);
        return SineSignal { phases, amplitude, tickSines.getWritePointer (slot), known };
    };
    tavo.state.vibrato = tickSine (0, vibT, tavoVibAmt);
    for (int j = 0; j < 6; ++j)
        tavo.state.movementLfo[(size_t) j] = tickSine (1 + j, lfo[j], 5.0f);
    pluck.state.vibrato = tickSine (7, vibP, pluckVibAmt);
    tavo.state.noise = modBuffers.getReadPointer (tavoNoise);
    pluck.state.exciter = exc;
    pluck.state.harmonics = harm;
}

DuloProcessor::ModulationClocks DuloProcessor::modulationClocks() const noexcept
{
    return { param (Role::Osc1VibRate), param (Role::Osc2VibRate), param (Role::Osc2AliasAmt),
             param (Role::Osc2HarmonicsPitch), param (Role::Osc1WaveMovement), (float) getSampleRate() };
}

// Each phase's step per sample, in the order of `modPhases`.
const std::array<float, numModPhases>& DuloProcessor::modulationIncrements (const ModulationClocks& clocks) noexcept
{
    return modIncrements.at (clocks, [] (const ModulationClocks& at) {
        const float movementHz = pitchHz (at.movement);
        std::array<float, numModPhases> increments { pitchHz (at.tavoVibrato), pitchHz (at.pluckVibrato),
                                                     pitchHz (at.exciter), pitchHz (at.harmonics) };
        for (int j = 0; j < 6; ++j)
            increments[(size_t) (4 + j)] = movementHz * movementRatio[j];
        for (auto& increment : increments)
            increment = wrappedIncrement (increment / at.sampleRate);
        return increments;
    });
}

// A block that no voice reads owes its time to the phases, at clocks taken
// again only when they may have changed, and its draws to the noise.
void DuloProcessor::restModulation (int numSamples) noexcept
{
    const auto pay = [this] (const ModulationClocks& owed, int count) { advancePhases (owed, count); };
    if (! (clocksStand && modulationOwed.addAtOwedSettings (numSamples, pay)))
        modulationOwed.add (modulationClocks(), numSamples, pay);
    noiseOwed += numSamples;
}

// The audio-rate phases, whose walks take most of the time, side by side.
void DuloProcessor::advancePhases (const ModulationClocks& clocks, int numSamples) noexcept
{
    const float* increments = modulationIncrements (clocks).data();
    for (int j = 0; j < numModPhases; ++j)
        if (j < firstSamplePhase || j >= firstSamplePhase + numSamplePhases)
            modPhases[j] = PhaseJump::advance (modPhases[j], increments[j], numSamples);
    static_assert (numSamplePhases == 2);
    PhaseJump::advanceSideBySide (modPhases[firstSamplePhase], increments[firstSamplePhase],
                                  modPhases[firstSamplePhase + 1], increments[firstSamplePhase + 1], numSamples);
}

// Pays what the unread blocks owe before a voice reads the signals: the
// phases move on, and the noise is drawn through both filters,
// chunkSamples at a time through the noise channels, skipping the draws
// that no longer count.
void DuloProcessor::settleModulation (int chunkSamples) noexcept
{
    modulationOwed.settle ([this] (const ModulationClocks& owed, int count) { advancePhases (owed, count); });

    if (noiseOwed > noiseMemory)
    {
        const auto skipped = (uint64_t) (noiseOwed - noiseMemory);
        modRandom.setSeed ((juce::int64) RandomFloats::skip ((uint64_t) modRandom.getSeed(), 2 * skipped));
        noiseOwed = noiseMemory;
    }
    float* first = modBuffers.getWritePointer (tavoNoise);
    float* second = modBuffers.getWritePointer (exciter);
    while (noiseOwed > 0)
    {
        const int count = (int) std::min ((int64_t) chunkSamples, noiseOwed);
        pinkNoises (modRandom, pinkNoise, first, second, count);
        noiseOwed -= count;
    }
}
