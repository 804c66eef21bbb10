#pragma once

#include "Exp2.h"
#include "Octet.h"
#include "Quad.h"

namespace Dulo
{
// exp2Double on two or four double lanes, operation for operation: k and the
// remainder r from adding exp2Shift, the scale's bits per lane by
// exp2ScaleBits, 2^r by exp2Remainder on the lanes, their product.
inline DoublePair exp2DoublePair (DoublePair x) noexcept
{
    const DoublePair kd = x + exp2Shift;
    const auto k = (DoublePairBits) kd;
    const DoublePair r = x - (kd - exp2Shift);
    const auto scale = (DoublePair) DoublePairBits { exp2ScaleBits (k[0]), exp2ScaleBits (k[1]) };
    return exp2Remainder (r) * scale;
}

inline DoubleQuad exp2DoubleQuad (DoubleQuad x) noexcept
{
    const DoubleQuad kd = x + exp2Shift;
    const auto k = (DoubleQuadBits) kd;
    const DoubleQuad r = x - (kd - exp2Shift);
    const auto scale = (DoubleQuad) DoubleQuadBits { exp2ScaleBits (k[0]), exp2ScaleBits (k[1]), exp2ScaleBits (k[2]),
                                                     exp2ScaleBits (k[3]) };
    return exp2Remainder (r) * scale;
}
} // namespace Dulo
