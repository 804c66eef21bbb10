#pragma once

#include <cstring>

namespace Dulo
{
// Four floats as the lanes of one 16-byte register (GCC vector extensions:
// each operation works lane by lane as the float operation would), loaded
// from and stored to unaligned floats.
using Quad = float __attribute__ ((vector_size (16)));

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
} // namespace Dulo
