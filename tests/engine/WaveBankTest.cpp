/*
 * Checks the wave bank against a double-precision model: each wave's level must equal its harmonic
 * series cut to 1023 >> level harmonics, scaled so level 0 peaks at 1, with a guard sample after
 * the cycle repeating sample 0. Level selection is checked at worked frequencies, against a
 * continuous blend-position formula, and bit for bit against a reference that takes log2 at every
 * frequency. The scalar reader is checked for linear interpolation and crossfade. The interleaved
 * level-pair layout and its four- and eight-lane crossfaded reads must then reproduce that reader
 * exactly.
 */
#include "engine/WaveBank.h"
#include "reference/WaveBank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

using Dulo::WaveBank;

namespace
{
// Shorthands for the bank's own constants, so the model below is sized the same way as the tables
// it checks.
constexpr int numWaves = WaveBank::numWaves;
constexpr int numLevels = WaveBank::numLevels;
constexpr int cycle = WaveBank::cycleLength;
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;

// Bell curve with peak 1 at k = centre, falling to e^-1 one width away: gauss (10, 7, 3) = exp
// (-1).
double gauss (double k, double centre, double width)
{
    return std::exp (-((k - centre) / width) * ((k - centre) / width));
}

// The waves' harmonic amplitudes in double precision.
struct WaveLaw
{
    // Replaces ak (1) for the fundamental. For wave 0 the law is zero at every k, so a1 = 1 is its
    // only harmonic and the wave is a plain sine.
    double a1;
    // Captureless lambdas convert to this plain function pointer, which lets the whole table be a
    // const array.
    double (*ak) (int k);
};

const WaveLaw waveLaws[numWaves] = {
    { 1.0, [] (int) { return 0.0; } },
    { 1.0, [] (int k) { return 1.0 / k; } },
    { 1.0, [] (int k) { return std::pow (k, -0.85); } },
    { 1.0, [] (int k) { return std::pow (k, -1.7); } },
    { 1.0091578, [] (int k) { return 1.0 / k + 0.5 * gauss (k, 7, 3); } },
    { 1.0, [] (int k) { return k % 2 == 1 ? 1.0 / k : 0.0; } },
    { 1.0, [] (int k) { return k % 2 == 0 ? 0.0 : (k % 4 == 1 ? 1.0 : -1.0) / ((double) k * k); } },
    { 0.36812454, [] (int k) { return std::sin (k * pi * 0.12) / k; } },
    { 1.0, [] (int k) { return k % 2 == 1 ? 1.0 / k : k % 4 == 2 ? 2.4 / k
                                                                 : 3.4 / k; } },
    { 0.7000562, [] (int k) { return 0.4 * gauss (k, 6, 1.6) / std::sqrt (k / 6.0); } },
    { 0.5, [] (int k) { return 0.3 * gauss (k, 13, 2.2) + 0.2 * gauss (k, 21, 2.5); } },
};

// Harmonic 1 comes from a1 and every other harmonic from the wave's law.
double amplitude (int wave, int k)
{
    return k == 1 ? waveLaws[wave].a1 : waveLaws[wave].ak (k);
}

// series[wave][level][n] = sum over k = 1 .. 1023 >> level of a_k sin (2 pi k n / 2048),
// before scaling; scale[wave] = 1 / the largest |series| of level 0.
struct Expected
{
    // Indexed [wave][level][sample]; every level is stored unscaled, and one scale per wave is
    // applied at comparison time.
    std::vector<std::array<std::vector<double>, numLevels>> series;
    std::array<double, numWaves> scale {};

    // Costs numWaves * cycle * 1023 multiply-adds. That is why expected () builds it once and
    // every test shares it.
    Expected() : series ((size_t) numWaves)
    {
        // sin (2 pi k n / cycle) repeats every cycle samples, so one table of a single period
        // serves every harmonic through the index (k * n) % cycle.
        std::vector<double> sine ((size_t) cycle);
        for (int m = 0; m < cycle; ++m)
            sine[(size_t) m] = std::sin (twoPi * m / cycle);

        for (int w = 0; w < numWaves; ++w)
        {
            // Index 0 is left unused so that a[k] is harmonic k.
            std::vector<double> a (1024);
            for (int k = 1; k < 1024; ++k)
                a[(size_t) k] = amplitude (w, k);

            for (auto& level : series[(size_t) w])
                level.assign ((size_t) cycle, 0.0);

            for (int n = 0; n < cycle; ++n)
            {
                double sum = 0.0;
                // Levels fill from the one with fewest harmonics upward, because 1023 >> level
                // grows as level falls.
                int level = numLevels - 1;
                for (int k = 1; k < 1024; ++k)
                {
                    // k * n stays below 1023 * cycle, so the int product does not overflow before
                    // the modulo.
                    sum += a[(size_t) k] * sine[(size_t) ((k * n) % cycle)];
                    // Copies the running sum into every level whose harmonic limit 1023 >> level
                    // equals k. For example, the level with limit 3 is filled after k = 3, and
                    // level 0 only after k = 1023.
                    for (; level >= 0 && k == (1023 >> level); --level)
                        series[(size_t) w][(size_t) level][(size_t) n] = sum;
                }
            }

            // Only level 0's peak sets the scale, so higher levels, with fewer harmonics, may peak
            // above or below 1 after scaling.
            double peak = 0.0;
            for (const double x : series[(size_t) w][0])
                peak = std::max (peak, std::abs (x));
            scale[(size_t) w] = 1.0 / peak;
        }
    }
};

const Expected& expected()
{
    // A function-local static is built on first use, and only once even if several tests reach it.
    static const Expected e;
    return e;
}

const WaveBank& bank()
{
    return WaveBank::get();
}
} // namespace

// Four threads race on the first call to get (); each must see the address that a later call on
// this thread returns.
TEST (WaveBank, GetReturnsOneInstanceToEveryThread)
{
    std::array<const WaveBank*, 4> seen {};
    std::vector<std::thread> threads;
    for (auto& s : seen)
        threads.emplace_back ([&s] { s = &WaveBank::get(); });
    for (auto& t : threads)
        t.join();

    for (const auto* s : seen)
        EXPECT_EQ (&WaveBank::get(), s);
    // Each table holds all levels back to back, one levelStride apart.
    for (const auto& table : WaveBank::get().tables)
        EXPECT_EQ ((size_t) (numLevels * WaveBank::levelStride), table.size());
}

TEST (WaveBank, LevelsMatchTheScaledSineSeries)
{
    // Single-precision transform of up to 1023 harmonics, scaled to peak 1.
    constexpr double tolerance = 2.0e-6;
    for (int w = 0; w < numWaves; ++w)
    {
        for (int level = 0; level < numLevels; ++level)
        {
            const float* data = bank().levelData (w, level);
            const auto& series = expected().series[(size_t) w][(size_t) level];
            double worst = 0.0;
            int worstIndex = 0;
            for (int n = 0; n < cycle; ++n)
            {
                // The float sample is widened to double, so the error includes the table's
                // single-precision rounding. This is what the 2e-6 tolerance allows for.
                const double error = std::abs (data[n] - expected().scale[(size_t) w] * series[(size_t) n]);
                if (error > worst)
                {
                    worst = error;
                    worstIndex = n;
                }
            }
            EXPECT_LE (worst, tolerance) << "wave " << w << " level " << level << " index " << worstIndex;
        }
    }
}

// Each series is a sum of sines of 2 pi k n / cycle, which all vanish at n = 0 and at n = cycle /
// 2.
TEST (WaveBank, EveryLevelStartsAtZeroCrossesZeroHalfwayAndRepeatsItsStart)
{
    for (int w = 0; w < numWaves; ++w)
    {
        for (int level = 0; level < numLevels; ++level)
        {
            SCOPED_TRACE (testing::Message() << "wave " << w << " level " << level);
            const float* data = bank().levelData (w, level);
            EXPECT_NEAR (0.0f, data[0], 1.0e-6f);
            EXPECT_NEAR (0.0f, data[cycle / 2], 1.0e-6f);
            // data[cycle] is a guard sample past the period; it must copy sample 0 exactly, so
            // that interpolation from the last index lands on the start.
            EXPECT_EQ (data[0], data[cycle]);
        }
    }
}

// The scale makes level 0's largest magnitude exactly 1 in double, so only float rounding
// separates it from 1.
TEST (WaveBank, LevelZeroOfEveryWavePeaksAtOne)
{
    for (int w = 0; w < numWaves; ++w)
    {
        const float* data = bank().levelData (w, 0);
        float peak = 0.0f;
        for (int n = 0; n < cycle; ++n)
            peak = std::max (peak, std::abs (data[n]));
        EXPECT_NEAR (1.0f, peak, 1.0e-6f) << "wave " << w;
    }
}

// Wave 0 has only harmonic 1 with a1 = 1, so its peak is already 1, its scale is 1, and every
// level is sin (2 pi n / cycle).
TEST (WaveBank, SineIsTheSameUnitSineAtEveryLevel)
{
    for (int level = 0; level < numLevels; ++level)
    {
        const float* data = bank().levelData (0, level);
        for (int n = 0; n < cycle; ++n)
            ASSERT_NEAR (std::sin (twoPi * n / cycle), data[n], 1.0e-6) << "level " << level << " index " << n;
    }
}

TEST (WaveBank, LevelNineIsTheScaledFundamental)
{
    for (int w = 0; w < numWaves; ++w)
    {
        // s * a_1 / 2048, with s bringing the 2048-normalised series to peak 1.
        const double amplitude = expected().scale[(size_t) w] * waveLaws[w].a1;
        const float* data = bank().levelData (w, 9);
        double worst = 0.0;
        for (int n = 0; n < cycle; ++n)
            worst = std::max (worst, std::abs (data[n] - amplitude * std::sin (twoPi * n / cycle)));
        // The bound is relative because the fundamental's scaled amplitude varies a lot from wave
        // to wave.
        EXPECT_LE (worst, 1.0e-6 * amplitude) << "wave " << w << " amplitude " << amplitude;
    }
}

TEST (WaveBankChooseLevel, WorkedFrequencies)
{
    // Expected crossfade = 2 (log2 (1024 / maxH) - (level - 1) - 0.5), clamped to [0, 1], with
    // maxH = sr / 2 / max (1.05 f, 1). At 1000 Hz this gives maxH = 21, level 6 (16 <= 21 < 32)
    // and 2 (5.6077 - 5.5) = 0.2154.
    const struct
    {
        float sampleRate;
        float frequency;
        int level;
        float crossfade;
    } cases[] = {
        { 44100.0f, 440.0f, 5, 0.0f },     // maxH 47.73
        { 44100.0f, 1000.0f, 6, 0.2154f }, // maxH 21
        { 44100.0f, 8000.0f, 9, 0.0f },    // maxH 2.63: fundamental only
        { 44100.0f, 0.0f, 0, 0.0f },       // maxH = sr / 2
        { 44100.0f, -250.0f, 0, 0.0f },
        { 44100.0f, 1.0f / 1.05f, 0, 0.0f },
        { 2897.0f, 0.0f, 0, 0.0f },    // maxH 1448.5, just above 1024 * sqrt 2
        { 2800.0f, 0.0f, 0, 0.0976f }, // maxH 1400: 2 (log2 (1024 / 1400) + 0.5)
        { 48000.0f, 23.0f, 1, 0.0f },  // maxH 993.8: level 1, upper half
        { 48000.0f, 11000.0f, 9, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.frequency << " Hz at " << c.sampleRate << " Hz");
        const auto choice = WaveBank::chooseLevel (c.frequency, c.sampleRate);
        EXPECT_EQ (c.level, choice.level);
        EXPECT_NEAR (c.crossfade, choice.crossfade, 1.0e-4f);
    }
}

TEST (WaveBankChooseLevel, CrossfadeIsExactlyOneAtEachLevelsLowerEdge)
{
    // 1.05 * f and sr / 2 are exact multiples of the float 1.05 here, so
    // maxH is exactly 1024 / 2^j at f = 16 * 2^j.
    const float sampleRate = 1.05f * 32768.0f;
    for (int j = 0; j <= 8; ++j)
    {
        const float frequency = 16.0f * (float) (1 << j);
        SCOPED_TRACE (testing::Message() << "maxH " << (1024 >> j));
        const auto choice = WaveBank::chooseLevel (frequency, sampleRate);
        EXPECT_EQ (j, choice.level);
        // With maxH exactly 1024 / 2^j, log2 gives exactly j octaves, so the unclamped value is 2
        // (j - (j - 1) - 0.5) = 1 with no rounding.
        EXPECT_EQ (1.0f, choice.crossfade);
    }
}

TEST (WaveBankChooseLevel, BlendPositionFollowsTheLogOfMaxHarmonics)
{
    // level + crossfade as a continuous function of L = log2 (1024 / maxH):
    // flat at k over the upper half of level k's octave, rising by 2 per
    // octave to k + 1 over its lower half; 0 above, 9 below 4 harmonics.
    const auto position = [] (double maxH) {
        // For level k >= 1, octaves lies in (k - 1, k]. Level plus crossfade is then 2 octaves - k
        // + 1, bounded below by k; at octaves = k it reaches k + 1.
        const double octaves = std::log2 (1024.0 / maxH);
        if (octaves > 8.0)
            return 9.0;
        // Values of maxH at or above 1024 give non-positive octaves, which all map to level 0.
        const double k = std::max (std::ceil (octaves), 0.0);
        return std::max (k, 2.0 * octaves - k + 1.0);
    };

    for (const float sampleRate : { 44100.0f, 96000.0f })
    {
        for (double f = 0.5; f < 30000.0; f *= 1.003)
        {
            const auto choice = WaveBank::chooseLevel ((float) f, sampleRate);
            // Mirrors the bank's maxH, with 1.05 f rounded through float first as the bank does,
            // so octave edges agree.
            const double maxH = 0.5 * sampleRate / std::max (1.05 * (float) f, 1.0);
            ASSERT_NEAR (position (maxH), choice.level + choice.crossfade, 1.0e-4)
                << f << " Hz at " << sampleRate << " Hz, level " << choice.level;
        }
    }
}

TEST (WaveBankChooseLevel, MatchesTheLogarithmEverywhereBitForBit)
{
    // The choice with log2 taken at every frequency.
    const auto withLog = [] (float frequency, float sampleRate) {
        // Frequencies at or below 1 / 1.05 all clamp to the same maxH of sr / 2.
        const float maxH = 0.5f * sampleRate / std::max (1.05f * frequency, 1.0f);
        const float octaves = std::log2 (1024.0f / maxH);
        int level = 0;
        if (maxH < 1024.0f)
        {
            // Finds the first level whose lower edge 1024 / 2^level is at or below maxH. For maxH
            // = 21: 512, 256, 128, 64, 32 all fail, and 16 passes at level 6.
            float limit = 1024.0f;
            for (level = 1; level <= 8; ++level)
            {
                limit *= 0.5f;
                if (limit <= maxH)
                    break;
            }
            // Below 4 harmonics no level 1 to 8 fits, so the choice is the top level with no
            // blend.
            if (level > 8)
                return WaveBank::LevelChoice { 9, 0.0f };
        }
        // Zero at the middle of the level's octave, one at its lower edge; clamping holds it flat
        // over the upper half.
        const float crossfade = 2.0f * (octaves - (float) (level - 1) - 0.5f);
        return WaveBank::LevelChoice { level, std::clamp (crossfade, 0.0f, 1.0f) };
    };
    // Compares raw bit patterns, so a difference between +0 and -0, or in the last bit, also fails
    // the check.
    const auto bits = [] (float x) {
        uint32_t b;
        std::memcpy (&b, &x, sizeof (b));
        return b;
    };
    const auto check = [&] (float f, float sampleRate) {
        const auto expected = withLog (f, sampleRate);
        const auto choice = WaveBank::chooseLevel (f, sampleRate);
        return expected.level == choice.level && bits (expected.crossfade) == bits (choice.crossfade);
    };

    for (const float sampleRate : { 22050.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f })
    {
        // A dense sweep, then float by float across each level's mid-octave
        // point, where the crossfade starts to rise.
        for (double f = 0.25; f < 40000.0; f *= 1.0002)
            ASSERT_TRUE (check ((float) f, sampleRate)) << f << " Hz at " << sampleRate << " Hz";
        for (int level = 0; level <= 8; ++level)
        {
            // maxH at which level's crossfade starts to rise, e.g. 1024 * sqrt 2 for level 0; f
            // below is the frequency giving that maxH.
            const float midOctave = 1024.0f / std::exp2 ((float) level - 0.5f);
            float f = 0.5f * sampleRate / (1.05f * midOctave);
            // Walks back 2000 representable floats, then checks the next 4000 one by one, spanning
            // the point where rounding in either method is likeliest to change a bit.
            for (int step = 0; step < 2000; ++step)
                f = std::nextafter (f, 0.0f);
            for (int step = 0; step < 4000; ++step, f = std::nextafter (f, 1.0e9f))
                ASSERT_TRUE (check (f, sampleRate)) << f << " Hz at " << sampleRate << " Hz";
        }
    }
    // Degenerate inputs must agree with the reference too, whatever level and crossfade it
    // produces for them.
    for (const float f : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0.0f, -1.0f })
        EXPECT_TRUE (check (f, 48000.0f)) << f << " Hz";
}

TEST (WaveBankRead, InterpolatesAndCrossfadesTowardTheNextLevel)
{
    // Short tables stand in for levels; indices go only up to 2 so that index + 1 stays within
    // four samples.
    const float table[] = { 1.0f, 3.0f, -2.0f, 5.0f };
    const float nextTable[] = { 10.0f, 20.0f, 40.0f, 0.0f };
    const float qnan = std::numeric_limits<float>::quiet_NaN();
    // A NaN times zero is still NaN, so a read of this table at crossfade 0 would spoil the result
    // and fail the check.
    const float unreadable[] = { qnan, qnan, qnan, qnan };

    const struct
    {
        int index;
        float frac;
        float crossfade;
        float expected;
    } cases[] = {
        { 0, 0.0f, 0.0f, 1.0f },
        { 0, 0.5f, 0.0f, 2.0f },
        { 1, 0.25f, 0.0f, 1.75f },
        { 2, 0.75f, 0.0f, 3.25f },
        { 0, 0.5f, 1.0f, 15.0f },
        { 1, 0.5f, 0.25f, 7.875f }, // 0.5 + 0.25 (30 - 0.5)
        { 2, 0.0f, 0.5f, 19.0f },
    };

    for (const auto& c : cases)
    {
        // With no crossfade the next level must not be read at all.
        const float* next = c.crossfade > 0.0f ? nextTable : unreadable;
        // Worked case index 1, frac 0.5, crossfade 0.25: table gives 3 + 0.5 (-2 - 3) = 0.5, next
        // gives 30, and the blend is 0.5 + 0.25 (30 - 0.5) = 7.875.
        EXPECT_FLOAT_EQ (c.expected, Dulo::Reference::readWave (table, next, c.crossfade, c.index, c.frac))
            << "index " << c.index << " frac " << c.frac << " crossfade " << c.crossfade;
    }
}

TEST (WaveBankRead, LastIndexInterpolatesTowardSampleZeroThroughTheGuard)
{
    const float* saw = bank().levelData (1, 0);
    const float* next = bank().levelData (1, 1);
    // At index cycle - 1 the reader's second sample is the guard at index cycle, which equals
    // sample 0.
    const float expected = 0.5f * (saw[cycle - 1] + saw[0]);
    EXPECT_FLOAT_EQ (expected, Dulo::Reference::readWave (saw, next, 0.0f, cycle - 1, 0.5f));
    const float expectedNext = 0.5f * (next[cycle - 1] + next[0]);
    // With crossfade 0.5 the result is the mean of both levels' interpolated values, each read
    // through its own guard.
    EXPECT_FLOAT_EQ (0.5f * (expected + expectedNext), Dulo::Reference::readWave (saw, next, 0.5f, cycle - 1, 0.5f));
}

namespace
{
// Same bit view as in the bit-for-bit level test, here shared by the level-pair tests below.
uint32_t bits (float x)
{
    uint32_t b;
    std::memcpy (&b, &x, sizeof (b));
    return b;
}
} // namespace

TEST (WaveBankLevelPairs, InterleaveEachLevelWithTheLevelItCrossfadesToward)
{
    for (int w = 0; w < numWaves; ++w)
    {
        for (int level = 0; level < numLevels; ++level)
        {
            const float* pair = bank().levelPairData (w, level);
            const float* low = bank().levelData (w, level);
            // The top level has no level above it, so its pair is interleaved with itself.
            const float* high = bank().levelData (w, std::min (level, 8) + 1);
            // Inclusive bound: the guard sample at index cycle is interleaved as well.
            for (int n = 0; n <= cycle; ++n)
            {
                // Sample n of the lower level sits at 2 n and the same sample of the next level at
                // 2 n + 1, so one pair read fetches both.
                ASSERT_EQ (bits (low[n]), bits (pair[2 * n])) << "wave " << w << " level " << level << " index " << n;
                ASSERT_EQ (bits (high[n]), bits (pair[2 * n + 1])) << "wave " << w << " level " << level << " index " << n;
            }
        }
    }
}

// Four and eight lanes of crossfaded reads from a level pair against the
// per-sample read of the two plain levels, bit for bit, at the cycle's
// edges (the last index reads the guard) and within it.
TEST (WaveBankLevelPairs, CrossfadedLanesMatchTheReadOfBothLevels)
{
    // Mixes the first and last indices, where 2047 reads the guard, with interior ones; 0.99999994
    // is the largest float below 1.
    const uint32_t offsets[8] = { 0, 2047, 1, 1024, 2046, 517, 1999, 3 };
    const float fracs[8] = { 0.0f, 0.99999994f, 0.5f, 0.25f, 0.123456f, 0.75f, 0.0001f, 0.9f };
    const struct
    {
        int wave, level;
        float fade;
    } cases[] = { { 1, 0, 0.37f }, { 1, 4, 1.0f }, { 3, 8, 0.5f }, { 6, 9, 0.001f }, { 10, 2, 0.999f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "wave " << c.wave << " level " << c.level << " fade " << c.fade);
        const float* low = bank().levelData (c.wave, c.level);
        const float* high = bank().levelData (c.wave, std::min (c.level, 8) + 1);
        const float* pair = bank().levelPairData (c.wave, c.level);

        float expected[8];
        for (int k = 0; k < 8; ++k)
            expected[k] = Dulo::Reference::readWave (low, high, c.fade, (int) offsets[k], fracs[k]);

        float quads[8];
        for (int h = 0; h < 2; ++h)
        {
            const uint32_t* half = offsets + 4 * h;
            // Two four-lane calls, each taking half of the offsets and fracs, fill the eight
            // results.
            Dulo::storeQuad (quads + 4 * h, WaveBank::crossfadeLanes (pair, half, Dulo::loadQuad (fracs + 4 * h), c.fade));
        }
        Dulo::Octet frac, read;
        Dulo::loadOctet (frac, fracs);
        // The eight-lane form writes into read instead of returning a value.
        WaveBank::crossfadeLanes (pair, offsets, frac, c.fade, read);
        float octet[8];
        Dulo::storeOctet (octet, read);

        for (int k = 0; k < 8; ++k)
        {
            EXPECT_EQ (bits (expected[k]), bits (quads[k])) << "four lanes, lane " << k;
            EXPECT_EQ (bits (expected[k]), bits (octet[k])) << "eight lanes, lane " << k;
        }
    }
}
