#pragma once

#include <cmath>

namespace Dulo
{
// tan for |x| < pi/2, evaluated in double: |x| above pi/4 is reflected to
// pi/2 - |x| and takes the reciprocal (tan x = 1 / tan (pi/2 - x)); on
// [0, pi/4] tan r = r + r z P(z) / Q(z), z = r^2, a rational approximation
// good to double precision, rounded once to float (within half an ulp of
// the exact value, i.e. correctly rounded; odd, so tan -x = -tan x).
inline float tanFast (float x) noexcept
{
    constexpr double quarterPi = 0.78539816339744830962;
    constexpr double halfPi = 1.57079632679489661923;
    const double a = std::abs ((double) x);
    const bool reflected = a > quarterPi;
    const double r = reflected ? halfPi - a : a;
    const double z = r * r;
    const double p = (-1.30936939181383777646e4 * z + 1.15351664838587416140e6) * z - 1.79565251976484877988e7;
    const double q = (((z + 1.36812963470692954678e4) * z - 1.32089234440210967447e6) * z + 2.50083801823357915839e7) * z
                     - 5.38695755929454629881e7;
    const double n = r * (q + z * p);
    const double t = reflected ? q / n : n / q;
    return (float) std::copysign (t, (double) x);
}
} // namespace Dulo
