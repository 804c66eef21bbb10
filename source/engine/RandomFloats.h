#pragma once

#include "Quad.h"

#include <cstdint>
#include <limits>

namespace Dulo
{
// juce::Random's nextFloat inline, on a seed the caller holds in a local:
// the 48-bit linear congruential step s = (s * 0x5deece66d + 11) mod 2^48,
// whose bits 16..47 over 2^32 give the value, held below 1. Draws come in
// pairs, each taking both seeds from the one before them (the second by the
// step applied twice, its multiplier and increment composed), so the draws
// do not wait on each other. fill draws four at a time the same way (the
// step composed once to four times) and converts their values as lanes.
struct RandomFloats
{
    uint64_t seed = 0;

    void nextPair (float& first, float& second) noexcept
    {
        const uint64_t s = seed;
        first = valueOf ((s * multiplier + increment) & mask);
        seed = (s * multiplierTwice + incrementTwice) & mask;
        second = valueOf (seed);
    }

    // The next `count` draws' values (an even count) into `out`.
    void fill (float* out, int count) noexcept
    {
        int i = 0;
        for (; i + 4 <= count; i += 4)
        {
            const uint64_t s = seed;
            const QuadBits bits { topBits (s * multiplier + increment), topBits (s * multiplierTwice + incrementTwice),
                                  topBits (s * multiplierThrice + incrementThrice),
                                  topBits (s * multiplierFourTimes + incrementFourTimes) };
            seed = (s * multiplierFourTimes + incrementFourTimes) & mask;
            storeQuad (out + i, valuesOf (bits));
        }
        for (; i < count; i += 2)
            nextPair (out[i], out[i + 1]);
    }

    // The seed `draws` steps on, the step composed with itself once per bit
    // of the count.
    static uint64_t skip (uint64_t s, uint64_t draws) noexcept
    {
        uint64_t a = multiplier, c = increment;
        for (; draws != 0; draws >>= 1)
        {
            if ((draws & 1) != 0)
                s = (s * a + c) & mask;
            c = (c * a + c) & mask;
            a = (a * a) & mask;
        }
        return s;
    }

    static constexpr uint64_t mask = (uint64_t (1) << 48) - 1;
    static constexpr uint64_t multiplier = 0x5deece66dULL;
    static constexpr uint64_t increment = 11;
    static constexpr uint64_t multiplierTwice = (multiplier * multiplier) & mask;
    static constexpr uint64_t incrementTwice = (multiplier * increment + increment) & mask;
    static constexpr uint64_t multiplierThrice = (multiplierTwice * multiplier) & mask;
    static constexpr uint64_t incrementThrice = (multiplier * incrementTwice + increment) & mask;
    static constexpr uint64_t multiplierFourTimes = (multiplierThrice * multiplier) & mask;
    static constexpr uint64_t incrementFourTimes = (multiplier * incrementThrice + increment) & mask;

    // A seed's value: its bits 16..47 over 2^32, held below 1.
    static float valueOf (uint64_t s) noexcept
    {
        const float f = (float) (uint32_t) (s >> 16) / 4294967296.0f;
        return f == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : f;
    }

    // valueOf on four seeds' bits 16..47 as lanes. A lane's bits convert in
    // halves, whose floats and the upper's scaling are exact, so their sum
    // rounds once, as the whole number's conversion does; the scaling by
    // 2^-32 is exact, as the division by 2^32 is.
    static Quad valuesOf (QuadBits bits) noexcept
    {
        const Quad whole = toFloats ((QuadInts) (bits >> 16)) * 65536.0f + toFloats ((QuadInts) (bits & 0xffffu));
        const Quad f = whole * 0x1p-32f;
        return f == 1.0f ? splat (1.0f - std::numeric_limits<float>::epsilon()) : f;
    }

private:
    // A step's result's bits 16..47 (the cast drops those above the mask).
    static uint32_t topBits (uint64_t s) noexcept { return (uint32_t) (s >> 16); }
};
} // namespace Dulo
