#pragma once

#include "ChainSleep.h"
#include "Tan.h"

#include <algorithm>

namespace Dulo
{
// Trapezoidal state-variable filter: g = tan(pi fc / sr), k = 1/Q,
// a1 = 1 / (1 + g (g + k)), a2 = g a1, a3 = g a2, two integrator states.
// Each step: d = x - ic2, band = a1 ic1 + a2 d, low = ic2 + a2 ic1 + a3 d,
// then ic1 = 2 band - ic1 and ic2 = 2 low - ic2; high = x - k band - low.
// Low, band and high outputs; k * band is the band-pass with unity gain at
// the cutoff. The cutoff is held between 10 Hz and 0.45 sr.
//
// svfStep is that step on plain values, a float or a register of float
// lanes (each lane the float's operations). Folded, it takes the
// coefficients doubled (2 a1, 2 a2, 2 a3) and gives the outputs doubled:
// each integrator update's doubling folded into the coefficients
// (2 (a + b c) = 2a + 2b c exactly), the same states bit for bit with one
// multiplication fewer on the recursion's path. Exactly so while the
// products stay above the float's smallest normal value: a filter ringing
// out to about 1e-35 reaches it, and a doubled product then flushes to zero
// where the plain one does not (or the other way), far below hearing.
template <typename Value>
struct SvfOutputs
{
    Value band;
    Value low;
};

template <bool folded = false, typename Value, typename Coefficient>
inline SvfOutputs<Value> svfStep (Coefficient a1, Coefficient a2, Coefficient a3, Value& ic1, Value& ic2,
                                  Value x) noexcept
{
    const Value d = x - ic2;
    const Value bp = a1 * ic1 + a2 * d;
    if constexpr (folded)
    {
        const Value lp = ((ic2 + ic2) + a2 * ic1) + a3 * d;
        ic1 = bp - ic1;
        ic2 = lp - ic2;
        return { bp, lp };
    }
    else
    {
        const Value lp = ic2 + a2 * ic1 + a3 * d;
        ic1 = 2.0f * bp - ic1;
        ic2 = 2.0f * lp - ic2;
        return { bp, lp };
    }
}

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
        const auto out = svfStep (a1, a2, a3, ic1eq, ic2eq, x);
        resume (ic1eq, ic2eq, x, out.band, out.low);
    }

    // Takes the states and the last step's input and outputs from steps run
    // elsewhere (in lanes, or folded) on this filter's tuning.
    void resume (float ic1, float ic2, float x, float lastBand, float lastLow) noexcept
    {
        ic1eq = ic1;
        ic2eq = ic2;
        low = lastLow;
        band = lastBand;
        high = x - k * lastBand - lastLow;
    }

    float normalisedBand() const noexcept { return k * band; }

    float peak() const noexcept { return std::max (peakOf (ic1eq), peakOf (ic2eq)); }

    // Silences the filter and keeps its tuning.
    void reset() noexcept
    {
        ic1eq = ic2eq = low = band = high = 0.0f;
    }
};
} // namespace Dulo
