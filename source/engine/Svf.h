#pragma once

#include "Tan.h"

#include <algorithm>

namespace Dulo
{
// Trapezoidal state-variable filter: g = tan(pi fc / sr), k = 1/Q,
// a1 = 1 / (1 + g (g + k)), a2 = g a1, a3 = g a2, two integrator states.
// Low, band and high outputs; k * band is the band-pass with unity gain at
// the cutoff. The cutoff is held between 10 Hz and 0.45 sr.
struct Svf
{
    float g = 0.0f;
    float k = 1.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float ic1eq = 0.0f;
    float ic2eq = 0.0f;
    float low = 0.0f;
    float band = 0.0f;
    float high = 0.0f;

    // Retunes without touching the state.
    void setCutoff (float cutoffHz, float damping, float sampleRate) noexcept
    {
        const float arg = cutoffHz < 10.0f ? 31.415928f / sampleRate
                                           : 3.1415927f * std::min (cutoffHz, 0.45f * sampleRate) / sampleRate;
        g = tanFast (arg);
        k = damping;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    // Takes another filter's tuning without touching the state.
    void copyTuning (const Svf& other) noexcept
    {
        g = other.g;
        k = other.k;
        a1 = other.a1;
        a2 = other.a2;
        a3 = other.a3;
    }

    void process (float x) noexcept
    {
        const float d = x - ic2eq;
        const float bp = a1 * ic1eq + a2 * d;
        const float lp = ic2eq + a2 * ic1eq + a3 * d;
        ic1eq = 2.0f * bp - ic1eq;
        ic2eq = 2.0f * lp - ic2eq;
        low = lp;
        band = bp;
        high = x - k * bp - lp;
    }

    float normalisedBand() const noexcept { return k * band; }

    // Silences the filter and keeps its tuning.
    void reset() noexcept
    {
        ic1eq = ic2eq = low = band = high = 0.0f;
    }
};
} // namespace Dulo
