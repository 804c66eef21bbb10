#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Dulo
{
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
} // namespace Dulo
