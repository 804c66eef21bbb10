#pragma once

#include "Exp2.h"

#include <algorithm>
#include <cmath>

namespace Dulo
{
// tanh in single precision without expm1: below |x| = 1/16 its Taylor series
// through x^7, above it 1 - 2 / (e^(2|x|) + 1) with the sign of x (within
// 1.1e-7 of the exact value everywhere, as close as the library's tanhf;
// +-1 at the infinities, NaN for NaN).
inline float tanhFast (float x) noexcept
{
    const float a = std::abs (x);
    if (a < 0.0625f)
    {
        const float t = x * x;
        return x * (1.0f + t * (-1.0f / 3.0f + t * (2.0f / 15.0f + t * (-17.0f / 315.0f))));
    }
    const float e = (float) exp2Double ((double) std::min (2.0f * a, 100.0f) * 1.4426950408889634);
    return std::copysign (1.0f - 2.0f / (e + 1.0f), x);
}
} // namespace Dulo
