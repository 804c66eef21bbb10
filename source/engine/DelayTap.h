#pragma once

#include "Quad.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Dulo
{
// A circular line's position `count` samples after `index`.
inline int32_t positionAfter (int32_t index, int count, size_t size) noexcept
{
    return (int32_t) (((int64_t) index + count) % (int64_t) size);
}

// A fractional read of a circular delay line of `size` samples, `delay`
// samples (0 < delay <= size) behind the write position: the two
// neighbouring indices, wrapped, and the fraction between them.
struct DelayTap
{
    int32_t i0;
    int32_t i1;
    float frac;

    DelayTap (int32_t writeIndex, float delay, int32_t size) noexcept
    {
        float r = (float) writeIndex - delay;
        if (r < 0.0f)
            r += (float) size;
        i0 = (int32_t) r;
        frac = r - (float) i0;
        if (i0 >= size)
            i0 -= size;
        i1 = i0 + 1 >= size ? 0 : i0 + 1;
    }

    float read (const std::vector<float>& line) const noexcept
    {
        const float a = line[(std::size_t) i0];
        return a + frac * (line[(std::size_t) i1] - a);
    }
};
// Four DelayTaps in lanes, each lane DelayTap's operations: write
// positions `at` (within the line) and delays; the line values are read
// one by one.
struct DelayTapLanes
{
    uint32_t i0[4];
    uint32_t i1[4];
    Quad frac;

    DelayTapLanes (QuadInts at, Quad delay, int32_t size) noexcept
    {
        Quad r = toFloats (at) - delay;
        r = r + (Quad) ((QuadInts) splat ((float) size) & (r < 0.0f));
        QuadInts whole = truncateToInts (r);
        frac = r - toFloats (whole);
        whole = whole - (splatInts (size) & (whole >= size));
        QuadInts next = whole + 1;
        next = next & (next < size);
        storeLanes (whole, i0);
        storeLanes (next, i1);
    }

    Quad read (const std::vector<float>& line) const noexcept
    {
        const Quad a { line[i0[0]], line[i0[1]], line[i0[2]], line[i0[3]] };
        const Quad b { line[i1[0]], line[i1[1]], line[i1[2]], line[i1[3]] };
        return a + frac * (b - a);
    }
};
} // namespace Dulo
