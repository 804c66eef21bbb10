#pragma once

#include "Exp2.h"
#include "Exp2Lanes.h"
#include "Octet.h"
#include "Quad.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

// e^(2|x|) for tanhFastLanes' held magnitudes: two double lanes at a time
// for four, four at a time for eight.
inline Quad tanhExponentials (Quad held) noexcept
{
    const auto e2 = [] (FloatPair p) { return toFloats (exp2DoublePair (toDoubles (p) * 1.4426950408889634)); };
    return joinPairs (e2 (lowPair (held)), e2 (highPair (held)));
}

inline Octet tanhExponentials (Octet held) noexcept
{
    const auto e4 = [] (Quad q) { return toFloats (exp2DoubleQuad (toDoubles (q) * 1.4426950408889634)); };
    return joinQuads (e4 (lowHalf (held)), e4 (highHalf (held)));
}

// tanhFast on four or eight lanes (Quad, Octet: one register each where
// AVX2 runs), the same value bit for bit: its series where every lane's
// magnitude is below 1/16, otherwise both of its forms, each lane taking the
// one its magnitude selects.
template <typename Lanes>
inline Lanes tanhFastLanes (Lanes x) noexcept
{
    using Bits = decltype (x < x);
    const Bits signBit = Bits {} + INT32_MIN;
    const auto a = (Lanes) ((Bits) x & ~signBit);
    const Lanes t = x * x;
    const Lanes series = x * (1.0f + t * (-1.0f / 3.0f + t * (2.0f / 15.0f + t * (-17.0f / 315.0f))));
    const auto small = a < 0.0625f;
    if (allLanes (small))
        return series;

    const Lanes twice = 2.0f * a;
    const Lanes held = 100.0f < twice ? splatLanes<Lanes> (100.0f) : twice;
    const Lanes magnitude = 1.0f - 2.0f / (tanhExponentials (held) + 1.0f);
    const auto far = ((Bits) magnitude & ~signBit) | ((Bits) x & signBit);
    return small ? series : (Lanes) far;
}

inline Quad tanhFastQuad (Quad x) noexcept
{
    return tanhFastLanes (x);
}

inline Octet tanhFastOctet (Octet x) noexcept
{
    return tanhFastLanes (x);
}
} // namespace Dulo
