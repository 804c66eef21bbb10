#pragma once

#include <cstdint>
#include <cstring>

namespace Dulo
{
// Four floats as the lanes of one 16-byte register (GCC vector extensions:
// each operation works lane by lane as the float operation would; a
// comparison gives QuadInts of all ones or zeros), loaded from and stored to
// unaligned floats.
using Quad = float __attribute__ ((vector_size (16)));
using QuadInts = int32_t __attribute__ ((vector_size (16)));

inline Quad loadQuad (const float* p) noexcept
{
    Quad q;
    std::memcpy (&q, p, sizeof q);
    return q;
}

inline void storeQuad (float* p, Quad q) noexcept
{
    std::memcpy (p, &q, sizeof q);
}

// x[i] = f (x[i]) in place: four samples at a time through laneF, the rest
// through floatF, the same function of one float.
template <typename LaneF, typename FloatF>
inline void transformInPlace (float* x, int numSamples, LaneF laneF, FloatF floatF) noexcept
{
    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
        storeQuad (x + i, laneF (loadQuad (x + i)));
    for (; i < numSamples; ++i)
        x[i] = floatF (x[i]);
}
} // namespace Dulo
