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

// tanhFast on four lanes, the same value bit for bit: its series where every
// lane's magnitude is below 1/16, otherwise both of its forms (the
// exponential on two double lanes at a time), each lane taking the one its
// magnitude selects.
inline Quad tanhFastQuad (Quad x) noexcept
{
    const QuadBits signBit = QuadBits {} + 0x80000000u;
    const auto a = (Quad) ((QuadBits) x & ~signBit);
    const Quad t = x * x;
    const Quad series = x * (1.0f + t * (-1.0f / 3.0f + t * (2.0f / 15.0f + t * (-17.0f / 315.0f))));
    const auto small = a < 0.0625f;
    if (allLanes (small))
        return series;

    const Quad twice = 2.0f * a;
    const Quad held = 100.0f < twice ? Quad {} + 100.0f : twice;
    const auto e2 = [] (FloatPair p) { return toFloats (exp2DoublePair (toDoubles (p) * 1.4426950408889634)); };
    const Quad e = joinPairs (e2 (lowPair (held)), e2 (highPair (held)));
    const Quad magnitude = 1.0f - 2.0f / (e + 1.0f);
    const auto far = ((QuadBits) magnitude & ~signBit) | ((QuadBits) x & signBit);
    return small ? series : (Quad) far;
}

// tanhFast on eight lanes, as tanhFastQuad on four (the exponential on four
// double lanes at a time): one register each where AVX2 runs.
inline Octet tanhFastOctet (Octet x) noexcept
{
    const OctetBits signBit = OctetBits {} + 0x80000000u;
    const auto a = (Octet) ((OctetBits) x & ~signBit);
    const Octet t = x * x;
    const Octet series = x * (1.0f + t * (-1.0f / 3.0f + t * (2.0f / 15.0f + t * (-17.0f / 315.0f))));
    const auto small = a < 0.0625f;
    if (allLanes (small))
        return series;

    const Octet twice = 2.0f * a;
    const Octet held = 100.0f < twice ? splatLanes<Octet> (100.0f) : twice;
    const auto e4 = [] (Quad q) { return toFloats (exp2DoubleQuad (toDoubles (q) * 1.4426950408889634)); };
    const Octet e = joinQuads (e4 (lowHalf (held)), e4 (highHalf (held)));
    const Octet magnitude = 1.0f - 2.0f / (e + 1.0f);
    const auto far = ((OctetBits) magnitude & ~signBit) | ((OctetBits) x & signBit);
    return small ? series : (Octet) far;
}
} // namespace Dulo
