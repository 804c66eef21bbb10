#include "engine/SineSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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
} // namespace

// Read in any order and again, a stored signal gives what the plain one
// works out at each read; what it stored holds until its bits are cleared
// for the next block.
TEST (SineSignal, StoredValuesAreTheValuesWorkedOutWhereRead)
{
    constexpr int length = 200;
    std::mt19937 rng (17);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::vector<float> phases (length);
    for (auto& p : phases)
        p = unit (rng);
    std::vector<float> values (length, std::nanf (""));
    std::vector<uint64_t> known ((length + 63) / 64, 0);

    const Dulo::SineSignal plain { phases.data(), 0.7f };
    const Dulo::SineSignal stored { phases.data(), 0.7f, values.data(), known.data() };
    std::uniform_int_distribution<int> sample (0, length - 1);
    for (int n = 0; n < 1000; ++n)
    {
        const int i = sample (rng);
        ASSERT_EQ (bitsOf (plain.at (i)), bitsOf (stored.at (i))) << "sample " << i;
    }
    EXPECT_NEAR (0.7 * std::sin (6.283185307 * phases[5]), plain.at (5), 1.0e-6);

    const float before = stored.at (63);
    phases[63] = std::fmod (phases[63] + 0.25f, 1.0f);
    EXPECT_EQ (bitsOf (before), bitsOf (stored.at (63))) << "kept within the block";
    std::fill (known.begin(), known.end(), (uint64_t) 0);
    EXPECT_EQ (bitsOf (plain.at (63)), bitsOf (stored.at (63))) << "worked out again in the next";
}

// Scaled, a signal is its value times the scale; with no amplitude or no
// scale it is +0 and its sine is not worked out (it has no phases to read).
TEST (SineSignal, ScaledValueSkipsTheSineWhereAZeroScalesIt)
{
    const std::vector<float> phases { 0.1f, 0.35f, 0.8f };
    const Dulo::SineSignal signal { phases.data(), 0.7f };
    for (int i = 0; i < 3; ++i)
        for (const float scale : { 1.0f, -0.25f, 3.0f })
            EXPECT_EQ (bitsOf (signal.at (i) * scale), bitsOf (Dulo::scaledAt (signal, i, scale)));

    const Dulo::SineSignal silent { nullptr, 0.0f };
    EXPECT_EQ (bitsOf (0.0f), bitsOf (Dulo::scaledAt (silent, 1, 0.5f)));
    const Dulo::SineSignal unread { nullptr, 0.7f };
    EXPECT_EQ (bitsOf (0.0f), bitsOf (Dulo::scaledAt (unread, 1, 0.0f)));
}
