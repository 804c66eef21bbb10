#pragma once

#include "ChainSleep.h"
#include "Kept.h"
#include "LibrarySine.h"
#include "PhaseJump.h"
#include "PhaseRamp.h"
#include "Pitch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace Dulo
{
// The Tavo chain's four-stage phaser: four first-order allpasses in series,
// y = c u + s, s = u - c y, with c = (t - 1) / (t + 1), t = tan (pi fc / sr).
// Stage k sits at pitchHz (m + k width), held to [20 Hz, 0.45 sr], where a
// sine LFO sweeps m between 0 and modAmount octaves. The coefficients are
// recomputed on the first sample of every 16, counted from the block's
// start. The output is x + 0.1 amount * (chain output).
struct Phaser
{
    double sampleRate = 44100.0;
    float phase = 0.0f;
    float state[4] {};
    float coef[4] {};
    PhaseRamp ramp;                         // the LFO's step and its last binade's run
    Kept<std::array<float, 2>, float> step; // the LFO's step at its rate and the sample rate

    // Restarts the LFO and silences the stages; the coefficients stay.
    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        phase = 0.0f;
        std::fill (std::begin (state), std::end (state), 0.0f);
    }

    // Rate (an octave value for pitchHz), width and modAmount (the sweep
    // depth) in octaves; amount 0..10.
    void process (float* samples, int numSamples, float rate, float width, float modAmount, float amount) noexcept
    {
        const float lfoStep = increment (rate);
        const float wet = 0.1f * amount;

        for (int start = 0; start < numSamples; start += runLength)
        {
            const int count = std::min (runLength, numSamples - start);
            float runCoef[runStretches][4];
            sweepRun (runCoef, count, lfoStep, width, modAmount);
            filterRun (samples + start, runCoef, count, wet);
        }
    }

    // numSamples of silence: the LFO moves on as it would have.
    void rest (int numSamples, float rate) noexcept
    {
        phase = PhaseJump::advance (phase, increment (rate), numSamples);
    }

    float peak() const noexcept { return peakOf (state, 4); }
    void clear() noexcept { std::fill (std::begin (state), std::end (state), 0.0f); }

    // A block goes in runs of up to 16 stretches: a run's coefficients
    // depend on the LFO alone, so they are all worked out first, where
    // their long computations overlap one another, and then the samples go
    // through the stages, whose recursions no longer wait on them.
    static constexpr int runStretches = 16;
    static constexpr int runLength = runStretches * controlPeriod;

    // Each stretch's coefficients over a run of numSamples, taken at its
    // first sample, with the LFO moved on over the run (its phases as a
    // PhaseRamp, whose steps do not wait on each other); coef keeps the last.
    // The run's sines go first, all at once (librarySines, in lanes where
    // the library's sine has them), then each stretch's coefficients.
    void sweepRun (float (&runCoef)[runStretches][4], int numSamples, float increment, float width,
                   float modAmount) noexcept
    {
        float phases[runLength];
        const float after = ramp.write (phases, phase, increment, numSamples);
        const int stretches = (numSamples + controlPeriod - 1) / controlPeriod;
        float sines[runStretches];
        for (int j = 0; j < stretches; ++j)
            sines[j] = lfoAngle * phases[j * controlPeriod];
        librarySines (sines, stretches);
        for (int j = 0; j < stretches; ++j)
            coefficients (sines[j], width, modAmount, runCoef[j]);
        std::copy (std::begin (runCoef[stretches - 1]), std::end (runCoef[stretches - 1]), coef);
        phase = after;
    }

    // The run's samples through the stages, each stretch on its
    // coefficients, the stages held in locals.
    void filterRun (float* samples, const float (&runCoef)[runStretches][4], int numSamples, float wet) noexcept
    {
        float s[4];
        std::copy (std::begin (state), std::end (state), s);
        for (int start = 0, j = 0; start < numSamples; start += controlPeriod, ++j)
            for (int i = start; i < std::min (start + controlPeriod, numSamples); ++i)
                samples[i] += wet * allpassStages (runCoef[j], s, samples[i]);
        std::copy (std::begin (s), std::end (s), state);
    }

    // The coefficients where the LFO's sine is sine.
    void coefficients (float sine, float width, float modAmount, float (&c)[4]) const noexcept
    {
        constexpr float pi = 3.1415927f;
        const auto rate = (float) sampleRate;
        const float sweep = (5.0f * sine + 5.0f) * modAmount * 0.1f;

        for (int k = 0; k < 4; ++k)
        {
            const float hz = pitchHz (sweep + (float) k * width);
            const float cutoff = hz < 20.0f ? 20.0f : std::min (hz, 0.45f * rate);
            const float t = std::tan (pi * cutoff / rate);
            c[k] = (t - 1.0f) / (t + 1.0f);
        }
    }

    static constexpr float lfoAngle = 6.2831855f; // 2 pi as a float, the LFO's angle per cycle

    float increment (float rate) noexcept
    {
        return step.at ({ rate, (float) sampleRate }, [] (const std::array<float, 2>& at) { return pitchHz (at[0]) / at[1]; });
    }

    static float allpassStages (const float (&c)[4], float (&s)[4], float x) noexcept
    {
        for (int k = 0; k < 4; ++k)
        {
            const float y = c[k] * x + s[k];
            s[k] = x - c[k] * y;
            x = y;
        }
        return x;
    }
};
} // namespace Dulo
