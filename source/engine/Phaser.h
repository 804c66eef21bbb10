#pragma once

#include "ChainSleep.h"
#include "Phase.h"
#include "PhaseJump.h"
#include "Pitch.h"

#include <algorithm>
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
        const float step = increment (rate);
        const float wet = 0.1f * amount;

        for (int start = 0; start < numSamples; start += controlPeriod)
        {
            updateCoefficients (width, modAmount);
            runStretch (samples + start, std::min (controlPeriod, numSamples - start), step, wet);
        }
    }

    // numSamples of silence: the LFO moves on as it would have.
    void rest (int numSamples, float rate) noexcept
    {
        phase = PhaseJump::advance (phase, increment (rate), numSamples);
    }

    float peak() const noexcept { return peakOf (state, 4); }
    void clear() noexcept { std::fill (std::begin (state), std::end (state), 0.0f); }

    // Samples on one set of coefficients, with the LFO phase, coefficients
    // and stages held in locals.
    void runStretch (float* samples, int numSamples, float increment, float wet) noexcept
    {
        float lfo = phase;
        float c[4], s[4];
        std::copy (std::begin (coef), std::end (coef), c);
        std::copy (std::begin (state), std::end (state), s);

        for (int i = 0; i < numSamples; ++i)
        {
            advancePhase (lfo, increment);
            samples[i] += wet * allpassStages (c, s, samples[i]);
        }

        phase = lfo;
        std::copy (std::begin (s), std::end (s), state);
    }

    // The break frequencies for the current LFO phase.
    void updateCoefficients (float width, float modAmount) noexcept
    {
        constexpr float pi = 3.1415927f;
        const auto rate = (float) sampleRate;
        const float sweep = (5.0f * std::sin (2.0f * pi * phase) + 5.0f) * modAmount * 0.1f;

        for (int k = 0; k < 4; ++k)
        {
            const float hz = pitchHz (sweep + (float) k * width);
            const float cutoff = hz < 20.0f ? 20.0f : std::min (hz, 0.45f * rate);
            const float t = std::tan (pi * cutoff / rate);
            coef[k] = (t - 1.0f) / (t + 1.0f);
        }
    }

    float increment (float rate) const noexcept { return pitchHz (rate) / (float) sampleRate; }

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
