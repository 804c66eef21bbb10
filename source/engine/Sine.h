#pragma once

#include "Octet.h"
#include "Quad.h"

namespace Dulo
{
// sin (pi x) for x in [0, 1] without a library call: cos (y) at
// y = pi (x - 0.5), |y| <= pi / 2, by its Taylor series through y^12
// (truncation below 1e-8, as close as sinf of a float argument). Value is
// a float or a register of float lanes (each lane the float's operations).
template <typename Value>
inline Value sinPi (Value x) noexcept
{
    const Value y = 3.1415927f * (x - 0.5f);
    const Value t = y * y;
    // clang-format off
    return 1.0f
           + t * (-1.0f / 2.0f
                  + t * (1.0f / 24.0f
                         + t * (-1.0f / 720.0f
                                + t * (1.0f / 40320.0f + t * (-1.0f / 3628800.0f + t * (1.0f / 479001600.0f))))));
    // clang-format on
}

// sin (2 pi phase) for phase in [0, 1), of the same float angle
// a = 6.2831855 phase that std::sin would be given: y = a less the nearest
// multiple of pi (in a float part and a remainder, both exact multiples),
// so |y| <= pi / 2, then sin (y) by its Taylor series through y^13, negated
// for the odd multiple. Four or eight phases as lanes (Quad, Octet), each
// lane the same float operations in the same order: the multiple of pi
// taken from the two comparisons' masks and the odd multiple's negation as
// a flip of the sign bit. Branch-free; one phase alone runs in a register's
// first lane.
template <typename Lanes>
inline Lanes sinTwoPiLanes (Lanes phase) noexcept
{
    using Bits = decltype (phase < phase);
    const Lanes a = 6.2831855f * phase;
    const Bits first = a >= 1.5707964f;
    const Bits second = a >= 4.712389f;
    const auto one = (Bits) splatLanes<Lanes> (1.0f);
    const Lanes multiple = (Lanes) (first & one) + (Lanes) (second & one);
    const Lanes hi = multiple * 3.1415927f;
    const Lanes lo = multiple * -8.74227766e-8f;
    const Lanes y = (a - hi) - lo;
    const Lanes t = y * y;
    // clang-format off
    const Lanes s = y
                    + y * t
                          * (-1.0f / 6.0f
                             + t * (1.0f / 120.0f
                                    + t * (-1.0f / 5040.0f
                                           + t * (1.0f / 362880.0f
                                                  + t * (-1.0f / 39916800.0f + t * (1.0f / 6227020800.0f))))));
    // clang-format on
    const Bits odd = first & ~second;
    return (Lanes) ((Bits) s ^ (odd & (Bits) splatLanes<Lanes> (-0.0f)));
}

inline Quad sinTwoPi (Quad phase) noexcept
{
    return sinTwoPiLanes (phase);
}

inline Octet sinTwoPi (Octet phase) noexcept
{
    return sinTwoPiLanes (phase);
}

inline float sinTwoPi (float phase) noexcept
{
    return sinTwoPi (splat (phase))[0];
}
} // namespace Dulo
