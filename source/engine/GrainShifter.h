#pragma once

#include "Sine.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Dulo
{
// A delay-line pitch shifter: two read taps half a grain apart, each at a
// delay of phase * grainLength + 1 samples, linearly interpolated and
// weighted by sin^2 (pi * phase) so the windows sum to 1: the second tap's
// weight, half a cycle on, is 1 minus the first one's. The phase moves by
// (1 - ratio) / grainLength per sample, so each tap reads the line ratio
// times faster than it is written and wraps while its window is at 0.
// GrainLanes steps four of them.
struct GrainShifter
{
    std::vector<float> buffer;
    int32_t writeIndex = 0;
    int32_t grainLength = 1;
    float phase = 0.0f;

    // Sizes the line for a 60 ms grain (at least 64 samples), clears it and
    // sets the starting window phase.
    void prepare (double sampleRate, float startPhase)
    {
        grainLength = std::max ((int32_t) (0.06 * sampleRate), (int32_t) 64);
        buffer.assign ((size_t) (2 * grainLength + 4), 0.0f);
        writeIndex = 0;
        phase = startPhase;
    }
};

// Four sized shifters of one grain length, written in step, run as the lanes
// of a SIMD register: phases, windows, read positions and interpolation in
// lanes, the eight line reads one by one. Each lane does the operations of a
// lone shifter in its order, so it computes the same values. The phases and
// the write position live here from construction until store().
struct GrainLanes
{
    using Lanes = juce::dsp::SIMDRegister<float>;
    static_assert (Lanes::size() == 4, "one shifter per lane");

    // Takes the shifters' state and each one's phase step (1 - ratio) / grainLength.
    GrainLanes (const std::array<GrainShifter*, 4>& shiftersToRun, const std::array<float, 4>& ratios) noexcept
        : shifters (shiftersToRun),
          writeIndex (shiftersToRun[0]->writeIndex),
          size ((int32_t) shiftersToRun[0]->buffer.size()),
          len ((float) shiftersToRun[0]->grainLength)
    {
        alignas (16) float phases[4];
        alignas (16) float steps[4];
        for (size_t k = 0; k < 4; ++k)
        {
            lines[k] = shifters[k]->buffer.data();
            phases[k] = shifters[k]->phase;
            steps[k] = (1.0f - ratios[k]) / len;
        }
        phase = Lanes::fromRawArray (phases);
        step = Lanes::fromRawArray (steps);
    }

    // Writes x[k] into line k and returns the four shifted samples.
    Lanes process (const std::array<float, 4>& x) noexcept
    {
        for (size_t k = 0; k < 4; ++k)
            lines[k][writeIndex] = x[k];

        const auto one = Lanes::expand (1.0f);
        const auto p1 = phase;
        // -0.5 with its sign flipped where p1 + 0.5 < 1: p1 + 0.5 or p1 - 0.5.
        const auto p2 = p1 + (Lanes::expand (-0.5f) ^ (Lanes::lessThan (p1 + 0.5f, one) & signBit));
        const auto w = sinPiLanes (p1);
        const auto window = w * w;
        const auto tap1 = readTaps (p1);
        const auto tap2 = readTaps (p2);

        auto next = p1 + step;
        next = next - (one & Lanes::greaterThanOrEqual (next, one));
        phase = next + (one & Lanes::lessThan (next, Lanes::expand (0.0f)));

        if (++writeIndex == size)
            writeIndex = 0;

        return window * tap1 + (one - window) * tap2;
    }

    // One stage of a pair of lattices over a stretch: lanes 0 and 1 take
    // inA[n], lanes 2 and 3 inB[n]; outA[n] is the mean of lanes 0 and 1,
    // outB[n] of lanes 2 and 3. Each output may be its input (same n).
    void processPairs (const float* inA, const float* inB, float* outA, float* outB, int numSamples) noexcept
    {
        for (int n = 0; n < numSamples; ++n)
        {
            const float a = inA[n];
            const float b = inB[n];
            const auto y = process ({ a, a, b, b });
            outA[n] = 0.5f * (y.get (0) + y.get (1));
            outB[n] = 0.5f * (y.get (2) + y.get (3));
        }
    }

    // Hands the phases and the write position back to the shifters.
    void store() const noexcept
    {
        alignas (16) float phases[4];
        phase.copyToRawArray (phases);
        for (size_t k = 0; k < 4; ++k)
        {
            shifters[k]->phase = phases[k];
            shifters[k]->writeIndex = writeIndex;
        }
    }

    // sinPi from Sine.h in lanes: the same polynomial, term by term.
    static Lanes sinPiLanes (Lanes x) noexcept
    {
        const auto y = (x - 0.5f) * 3.1415927f;
        const auto t = y * y;
        auto s = t * (1.0f / 479001600.0f) + (-1.0f / 3628800.0f);
        s = s * t + (1.0f / 40320.0f);
        s = s * t + (-1.0f / 720.0f);
        s = s * t + (1.0f / 24.0f);
        s = s * t + (-1.0f / 2.0f);
        return s * t + 1.0f;
    }

private:
    static constexpr uint32_t signBit = 0x80000000u;

    std::array<GrainShifter*, 4> shifters;
    std::array<float*, 4> lines {};
    int32_t writeIndex;
    int32_t size;
    float len;
    Lanes phase, step;

    // Each line read at a delay of p * len + 1 samples behind writeIndex:
    // the position wrapped into the line, the indices of its two neighbours
    // (whole numbers, exact in float) wrapped too, then a read of each and
    // the interpolation by the fraction between them.
    Lanes readTaps (Lanes p) const noexcept
    {
        const auto sizeLanes = Lanes::expand ((float) size);
        auto r = Lanes::expand ((float) writeIndex) - (p * len + 1.0f);
        r = r + (sizeLanes & Lanes::lessThan (r, Lanes::expand (0.0f)));
        const auto whole = Lanes::truncate (r);
        const auto i0 = whole - (sizeLanes & Lanes::greaterThanOrEqual (whole, sizeLanes));
        const auto next = i0 + 1.0f;
        const auto i1 = next & Lanes::lessThan (next, sizeLanes);

        alignas (16) float first[4];
        alignas (16) float second[4];
        alignas (16) float fraction[4];
        alignas (16) float taps[4];
        i0.copyToRawArray (first);
        i1.copyToRawArray (second);
        (r - whole).copyToRawArray (fraction);
        for (size_t k = 0; k < 4; ++k)
        {
            const float a = lines[k][(std::ptrdiff_t) first[k]];
            taps[k] = a + fraction[k] * (lines[k][(std::ptrdiff_t) second[k]] - a);
        }
        return Lanes::fromRawArray (taps);
    }
};
} // namespace Dulo
