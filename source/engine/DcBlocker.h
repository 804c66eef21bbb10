#pragma once

#include "ChainSleep.h"

namespace Dulo
{
// Two first-order DC blockers, y = x - x[-1] + pole * y[-1], one per
// channel.
struct DcBlockers
{
    float prevIn[2] {};
    float prevOut[2] {};

    float process (int channel, float x, float pole) noexcept
    {
        const float y = x - prevIn[channel] + pole * prevOut[channel];
        prevIn[channel] = x;
        prevOut[channel] = y;
        return y;
    }

    float peak (int channel) const noexcept { return std::max (peakOf (prevIn[channel]), peakOf (prevOut[channel])); }

    void clear (int channel) noexcept { prevIn[channel] = prevOut[channel] = 0.0f; }

    void reset() noexcept
    {
        prevIn[0] = prevIn[1] = prevOut[0] = prevOut[1] = 0.0f;
    }
};
} // namespace Dulo
