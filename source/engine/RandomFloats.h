#pragma once

#include <cstdint>
#include <limits>

namespace Dulo
{
// juce::Random's nextFloat inline, on a seed the caller holds in a local:
// the 48-bit linear congruential step s = (s * 0x5deece66d + 11) mod 2^48,
// whose bits 16..47 over 2^32 give the value, held below 1. Draws come in
// pairs, each taking both seeds from the one before them (the second by the
// step applied twice, its multiplier and increment composed), so the draws
// do not wait on each other.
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

    // A seed's value: its bits 16..47 over 2^32, held below 1.
    static float valueOf (uint64_t s) noexcept
    {
        const float f = (float) (uint32_t) (s >> 16) / 4294967296.0f;
        return f == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : f;
    }
};
} // namespace Dulo
