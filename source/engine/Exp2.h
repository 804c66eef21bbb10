#pragma once

#include <cstdint>
#include <cstring>

namespace Dulo
{
// 2^x in double for |x| < 1000 (NaN for NaN): x = k/32 + r with k the
// nearest integer to 32 x (found by adding 1.5 * 2^47, which leaves k in the
// low bits) and |r| <= 1/64; 2^(k/32) from a table of 2^(j/32), j = k mod 32,
// whose exponent fields are pre-lowered by j/32 so that adding k << 47 lands
// k div 32 in them; 2^r by a cubic minimax polynomial (relative error below
// 1e-10). Rounded to float it equals the library's exp2f at every float.
// Exp2Lanes.h has the same steps on two double lanes.

// The table of 2^(j/32), j = 0..31, as bits.
// clang-format off
inline constexpr std::uint64_t exp2Table[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51,
    0x3fef72b83c7d517b, 0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1,
    0x3fef06fe0a31b715, 0x3feef1a7373aa9cb, 0x3feedea64c123422, 0x3feece086061892d,
    0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429, 0x3feea47eb03a5585,
    0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d,
    0x3feee89f995ad3ad, 0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069,
    0x3fef5818dcfba487, 0x3fef7c97337b9b5f, 0x3fefa4afa2a490da, 0x3fefd0765b6e4540,
};
// clang-format on

inline constexpr double exp2Shift = 0x1.8p47;

// The bits of 2^(k/32) for k in the low bits of x + exp2Shift's bits.
inline std::uint64_t exp2ScaleBits (std::uint64_t k) noexcept
{
    return exp2Table[k % 32] + (k << 47);
}

// 2^r for |r| <= 1/64; Value is a double or a register of double lanes
// (each lane the double's operations).
template <typename Value>
inline Value exp2Remainder (Value r) noexcept
{
    const Value z = 0x1.c6af84b912394p-5 * r + 0x1.ebfce50fac4f3p-3;
    return z * (r * r) + (0x1.62e42ff0c52d6p-1 * r + 1.0);
}

inline double exp2Double (double x) noexcept
{
    const double kd = x + exp2Shift;
    std::uint64_t k;
    std::memcpy (&k, &kd, sizeof k);
    const double r = x - (kd - exp2Shift);
    const std::uint64_t bits = exp2ScaleBits (k);
    double scale;
    std::memcpy (&scale, &bits, sizeof scale);
    return exp2Remainder (r) * scale;
}
} // namespace Dulo
