#pragma once

#include "Phase.h"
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
        const float increment = pitchHz (rate) / (float) sampleRate;
        const float wet = 0.1f * amount;

        for (int i = 0; i < numSamples; ++i)
        {
            if (i % controlPeriod == 0)
                updateCoefficients (width, modAmount);

            advancePhase (phase, increment);

            samples[i] += wet * allpassChain (samples[i]);
        }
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

    float allpassChain (float x) noexcept
    {
        for (int k = 0; k < 4; ++k)
        {
            const float y = coef[k] * x + state[k];
            state[k] = x - coef[k] * y;
            x = y;
        }
        return x;
    }
};
} // namespace Dulo
