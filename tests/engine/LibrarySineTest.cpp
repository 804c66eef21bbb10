#include "engine/LibrarySine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
uint32_t bitsOf (float x)
{
    uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

float fromBits (uint32_t b)
{
    float x;
    std::memcpy (&x, &b, sizeof x);
    return x;
}

// librarySines over xs in one call against std::sin of each, bit for bit,
// with a sentinel past the end that must stay as it was.
void expectLibrarySines (const std::vector<float>& xs)
{
    auto got = xs;
    got.push_back (123.0f);
    Dulo::librarySines (got.data(), (int) xs.size());
    ASSERT_EQ (123.0f, got.back()) << "wrote past the end of " << xs.size();
    for (size_t i = 0; i < xs.size(); ++i)
        ASSERT_EQ (bitsOf (std::sin (xs[i])), bitsOf (got[i]))
            << "sin " << std::hexfloat << xs[i] << ": " << got[i] << " against " << std::sin (xs[i]);
}

// Each float with every float at most reach units in the last place away
// on either side (from zero up: its bit patterns).
std::vector<float> around (const std::vector<float>& centres, int reach)
{
    std::vector<float> xs;
    for (float c : centres)
        for (int d = -reach; d <= reach; ++d)
            xs.push_back (fromBits ((uint32_t) ((int64_t) bitsOf (c) + d)));
    return xs;
}
} // namespace

// The chorus's and the phaser's LFO angles, 6.2831855 phase for phases in
// [0, 1): a stride through every float phase (the whole set, more than a
// billion, goes through once in Release: all equal), all of the first and
// last few thousand.
TEST (LibrarySine, EqualsTheLibrarysSineOverTheLfoAnglesBitForBit)
{
    std::vector<float> xs;
    const uint32_t oneBits = bitsOf (1.0f);
    for (uint32_t b = 0; b < oneBits; b += b < 4096 || b > oneBits - 4096 ? 1 : 677)
        xs.push_back (6.2831855f * fromBits (b));
    expectLibrarySines (xs);
}

// Both signs up to 120: random floats spread over the binades, the six
// floats below 120 (with their negatives) whose sines the library's FMA
// build and its plain build round apart (so that a form which fuses where
// the library does not, or not where it does, shows), and the edges:
// zero, subnormals, 2^-12 (below which the library gives x), the small
// path's end at 0.75, the multiples of pi/4 where the quadrant and the
// polynomial change, and the largest float below 120.
TEST (LibrarySine, EqualsTheLibrarysSineBelow120BitForBit)
{
    std::mt19937 rng (5);
    std::uniform_int_distribution<uint32_t> bits (0, bitsOf (std::nextafter (120.0f, 0.0f)));
    std::vector<float> xs;
    for (int i = 0; i < 200000; ++i)
    {
        const float x = fromBits (bits (rng));
        xs.push_back (i % 2 == 0 ? x : -x);
    }
    for (float x : { 0x1.ab6152p+5f, 0x1.46b80ep+6f, 0x1.46ba88p+6f, 0x1.52e6cp+6f, 0x1.9eb0a8p+6f, 0x1.d0f4aap+6f })
    {
        xs.push_back (x);
        xs.push_back (-x);
    }
    expectLibrarySines (xs);

    std::vector<float> centres { 0.0f, std::numeric_limits<float>::denorm_min(), 0x1p-12f, 0.75f, 119.99999f };
    for (int k = 1; k <= 76; ++k)
        centres.push_back ((float) (k * 0.78539816339744830962));
    std::vector<float> edges = around (centres, 40);
    const size_t positives = edges.size();
    for (size_t i = 0; i < positives; ++i)
        edges.push_back (-edges[i]);
    expectLibrarySines (edges);
}

// Calls of every length up to 9: full registers and every padded rest.
TEST (LibrarySine, EveryLengthGivesTheSameSines)
{
    for (int n = 0; n <= 9; ++n)
    {
        SCOPED_TRACE (n);
        std::vector<float> xs;
        for (int i = 0; i < n; ++i)
            xs.push_back (0.7f * (float) i - 2.0f);
        expectLibrarySines (xs);
    }
}
