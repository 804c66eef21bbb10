#pragma once

#include "DelayTap.h"
#include "Sine.h"

#include <algorithm>
#include <cmath>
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

    float process (float x, float ratio) noexcept
    {
        const auto size = (int32_t) buffer.size();
        const auto len = (float) grainLength;

        buffer[(size_t) writeIndex] = x;

        const float p1 = phase;
        const float p2 = p1 + 0.5f < 1.0f ? p1 + 0.5f : p1 - 0.5f;
        const float w = sinPi (p1);
        const float window = w * w;
        const float tap1 = readTap (p1, len, size);
        const float tap2 = readTap (p2, len, size);

        phase = p1 + (1.0f - ratio) / len;
        if (phase >= 1.0f)
            phase -= 1.0f;
        if (phase < 0.0f)
            phase += 1.0f;

        if (++writeIndex == size)
            writeIndex = 0;

        return window * tap1 + (1.0f - window) * tap2;
    }

private:
    // The line read at a delay of p * len + 1 samples behind writeIndex.
    float readTap (float p, float len, int32_t size) const noexcept
    {
        return DelayTap (writeIndex, p * len + 1.0f, size).read (buffer);
    }
};
} // namespace Dulo
