#include "engine/Chorus.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using Dulo::Chorus;

namespace
{
constexpr double pi = 3.14159265358979323846;

struct Output
{
    std::vector<float> tap1, tap2, left, right;
};

// Runs the chorus over the input in blocks of the given sizes, taken in turn.
Output run (Chorus& chorus, const std::vector<float>& in, const Chorus::Settings& settings,
            const std::vector<int>& blockSizes = { 64 })
{
    const auto n = in.size();
    Output out { std::vector<float> (n), std::vector<float> (n), std::vector<float> (n), std::vector<float> (n) };
    size_t start = 0;
    for (size_t b = 0; start < n; ++b)
    {
        const auto len = std::min ((size_t) blockSizes[b % blockSizes.size()], n - start);
        chorus.process (in.data() + start, out.tap1.data() + start, out.tap2.data() + start,
                        out.left.data() + start, out.right.data() + start, (int) len, settings);
        start += len;
    }
    return out;
}

Chorus prepared (double sampleRate, float phase1, float phase2)
{
    Chorus chorus;
    chorus.phase1 = phase1;
    chorus.phase2 = phase2;
    chorus.prepare (sampleRate);
    return chorus;
}

// The single-precision LFO phase before each sample's advance; the last
// element is the phase after the final advance.
std::vector<float> phases (float start, float rate, double sampleRate, size_t n)
{
    const auto increment = (float) (440.0 * std::exp2 ((double) rate - 5.0) / sampleRate);
    std::vector<float> p (n + 1);
    p[0] = start;
    for (size_t k = 0; k < n; ++k)
    {
        p[k + 1] = p[k] + increment;
        if (p[k + 1] >= 1.0f)
            p[k + 1] -= 1.0f;
    }
    return p;
}

// Delay in samples of a tap sweeping from base to base + depth ms.
double delayAt (float phase, double baseMs, double depthMs, double sampleRate, size_t lineSize)
{
    const double lfo = 0.5 + 0.5 * std::sin (2.0 * pi * (double) phase);
    return std::min (sampleRate * 0.001 * (baseMs + depthMs * lfo), (double) lineSize - 4.0);
}

// A unit impulse at time 0 read back at time t by linear interpolation.
double impulseAt (double t)
{
    return std::max (0.0, 1.0 - std::abs (t));
}

double sumOver (const std::vector<float>& v, size_t from, size_t to)
{
    double s = 0.0;
    for (size_t k = from; k < to; ++k)
        s += v[k];
    return s;
}
} // namespace

TEST (Chorus, PrepareSizesAndClearsTheLineButKeepsThePhases)
{
    const Chorus fresh;
    EXPECT_TRUE (fresh.line.empty());
    EXPECT_EQ (0, fresh.writeIndex);
    EXPECT_EQ (0.0f, fresh.phase1);
    EXPECT_EQ (0.25f, fresh.phase2);
    EXPECT_EQ (0.0f, fresh.last);
    EXPECT_EQ (44100.0, fresh.sampleRate);

    const struct
    {
        double sampleRate;
        size_t lineSize;
    } cases[] = { { 44100.0, 8824 }, { 48000.0, 9604 }, { 96000.0, 19204 }, { 22050.0, 4414 }, { 8000.0, 1604 } };

    Chorus chorus;
    for (const auto& c : cases)
    {
        chorus.line.assign (100, 0.7f); // a used line of another length
        chorus.writeIndex = 42;
        chorus.phase1 = 0.3f;
        chorus.phase2 = 0.85f;
        chorus.last = -0.4f;

        chorus.prepare (c.sampleRate);

        EXPECT_EQ (c.lineSize, chorus.line.size()) << c.sampleRate;
        EXPECT_TRUE (std::all_of (chorus.line.begin(), chorus.line.end(), [] (float s) { return s == 0.0f; }));
        EXPECT_EQ (0, chorus.writeIndex);
        EXPECT_EQ (0.0f, chorus.last);
        EXPECT_EQ (c.sampleRate, chorus.sampleRate);
        EXPECT_EQ (0.3f, chorus.phase1);
        EXPECT_EQ (0.85f, chorus.phase2);
    }
}

// Without feedback an impulse comes back once on each tap, at the tap's
// delay of the moment, split between two samples by the interpolation, and
// each output is the impulse plus mix times its tap.
TEST (Chorus, ImpulseResponseFollowsTheSweptDelays)
{
    const struct
    {
        double sampleRate;
        float phase1, phase2;
        Chorus::Settings settings;
        size_t n;
    } cases[] = {
        { 44100.0, 0.0f, 0.25f, { -10.0f, -10.0f, 0.01f, 0.0f, 9.0f }, 1000 },
        { 48000.0, 0.25f, 0.75f, { -6.0f, -9.0f, 70.0f, 0.0f, 5.0f }, 4000 }, // tap 1 at 80 ms, tap 2 at 20 ms
        { 96000.0, 0.6f, 0.1f, { -4.0f, -4.0f, 35.0f, 0.0f, 2.0f }, 7000 },   // fast sweeps
        { 44100.0, 0.9f, 0.45f, { -4.5f, -5.0f, 20.0f, 0.0f, 7.5f }, 3000 },
    };

    for (const auto& c : cases)
    {
        auto chorus = prepared (c.sampleRate, c.phase1, c.phase2);
        std::vector<float> in (c.n, 0.0f);
        in[0] = 1.0f;
        const auto out = run (chorus, in, c.settings, { 1, 37, 512 });

        const auto p1 = phases (c.phase1, c.settings.rate1, c.sampleRate, c.n);
        const auto p2 = phases (c.phase2, c.settings.rate2, c.sampleRate, c.n);
        const double mix = 0.1 * c.settings.dryWet;
        const auto size = chorus.line.size();
        for (size_t k = 0; k < c.n; ++k)
        {
            const double t1 = impulseAt ((double) k - delayAt (p1[k], 10.0, c.settings.depth, c.sampleRate, size));
            const double t2 = impulseAt ((double) k - delayAt (p2[k], 20.0, c.settings.depth, c.sampleRate, size));
            ASSERT_NEAR (t1, out.tap1[k], 3.0e-3) << c.sampleRate << " at " << k;
            ASSERT_NEAR (t2, out.tap2[k], 3.0e-3) << c.sampleRate << " at " << k;
            ASSERT_NEAR (in[k] + mix * t1, out.left[k], 3.0e-3) << c.sampleRate << " at " << k;
            ASSERT_NEAR (in[k] + mix * t2, out.right[k], 3.0e-3) << c.sampleRate << " at " << k;
        }
        EXPECT_FLOAT_EQ (p1[c.n], chorus.phase1);
        EXPECT_FLOAT_EQ (p2[c.n], chorus.phase2);
    }
}

// Depth 0.01 ms with Dry/Wet 9: the taps sit at about 10 and 20 ms and come
// back at 0.9 on top of the full dry signal.
TEST (Chorus, NarrowDepthPutsTheTapsAtTenAndTwentyMilliseconds)
{
    auto chorus = prepared (44100.0, 0.0f, 0.25f);
    std::vector<float> in (1000, 0.0f);
    in[0] = 1.0f;
    const auto out = run (chorus, in, { -10.0f, -10.0f, 0.01f, 0.0f, 9.0f });

    EXPECT_EQ (1.0f, out.left[0]);
    EXPECT_EQ (1.0f, out.right[0]);
    // 10 to 10.01 ms is 441 to 441.441 samples, 20 to 20.01 ms 882 to 882.441.
    EXPECT_NEAR (0.9, sumOver (out.left, 441, 443), 1.0e-3);
    EXPECT_NEAR (0.9, sumOver (out.right, 882, 884), 1.0e-3);
    EXPECT_NEAR (0.0, sumOver (out.left, 1, 441) + sumOver (out.left, 443, 1000), 1.0e-6);
    EXPECT_NEAR (0.0, sumOver (out.right, 1, 882) + sumOver (out.right, 884, 1000), 1.0e-6);
}

// A sine read back across many wraps of the line: each tap is the input
// delayed by its swept delay; the phases wrap and land where their
// increments take them.
TEST (Chorus, SweepsRunOnAcrossLineWrapsAndBlockBoundaries)
{
    const struct
    {
        double sampleRate;
        float phase1, phase2;
        Chorus::Settings settings;
    } cases[] = {
        { 44100.0, 0.95f, 0.99f, { -4.0f, -5.5f, 70.0f, 0.0f, 3.0f } },
        { 48000.0, 0.5f, 0.999f, { -4.0f, -4.0f, 25.0f, 0.0f, 9.0f } },
        { 32000.0, 0.0f, 0.25f, { -7.0f, -4.2f, 0.01f, 0.0f, 2.0f } },
    };
    constexpr double hz = 100.0;

    for (const auto& c : cases)
    {
        auto chorus = prepared (c.sampleRate, c.phase1, c.phase2);
        const auto n = (size_t) (3.3 * (double) chorus.line.size());
        std::vector<float> in (n);
        for (size_t k = 0; k < n; ++k)
            in[k] = (float) std::sin (2.0 * pi * hz * (double) k / c.sampleRate);
        const auto out = run (chorus, in, c.settings, { 1, 31, 32, 257, 1024 });

        const auto p1 = phases (c.phase1, c.settings.rate1, c.sampleRate, n);
        const auto p2 = phases (c.phase2, c.settings.rate2, c.sampleRate, n);
        const auto size = chorus.line.size();
        const double mix = 0.1 * c.settings.dryWet;
        const auto delayed = [&] (double delay, size_t k) { return std::sin (2.0 * pi * hz * ((double) k - delay) / c.sampleRate); };
        for (size_t k = size / 2; k < n; ++k)
        {
            const double t1 = delayed (delayAt (p1[k], 10.0, c.settings.depth, c.sampleRate, size), k);
            const double t2 = delayed (delayAt (p2[k], 20.0, c.settings.depth, c.sampleRate, size), k);
            ASSERT_NEAR (t1, out.tap1[k], 1.0e-4) << c.sampleRate << " at " << k;
            ASSERT_NEAR (t2, out.tap2[k], 1.0e-4) << c.sampleRate << " at " << k;
            ASSERT_NEAR (in[k] + mix * t1, out.left[k], 1.0e-4) << c.sampleRate << " at " << k;
            ASSERT_NEAR (in[k] + mix * t2, out.right[k], 1.0e-4) << c.sampleRate << " at " << k;
        }
        EXPECT_NEAR (p1[n], chorus.phase1, 1.0e-6);
        EXPECT_NEAR (p2[n], chorus.phase2, 1.0e-6);
        EXPECT_LT (chorus.phase1, 1.0f);
        EXPECT_LT (chorus.phase2, 1.0f);
        EXPECT_EQ ((int32_t) (n % size), chorus.writeIndex);
    }
}

// Pieces of odd sizes, single samples among them, give one whole run's taps
// and outputs bit for bit, with saturating feedback and sweeps that wrap.
TEST (Chorus, PiecesOfOddSizesEqualOneWholeRun)
{
    const Chorus::Settings settings { -1.0f, -2.5f, 40.0f, 6.0f, 7.0f };
    auto whole = prepared (48000.0, 0.9f, 0.3f);
    auto pieces = prepared (48000.0, 0.9f, 0.3f);
    juce::Random random (5);
    std::vector<float> in (30000);
    for (auto& x : in)
        x = 4.0f * random.nextFloat() - 2.0f;

    const auto expected = run (whole, in, settings, { (int) in.size() });
    const auto actual = run (pieces, in, settings, { 1, 3, 37, 250, 4099 });
    EXPECT_EQ (expected.tap1, actual.tap1);
    EXPECT_EQ (expected.tap2, actual.tap2);
    EXPECT_EQ (expected.left, actual.left);
    EXPECT_EQ (expected.right, actual.right);
    EXPECT_EQ (whole.line, pieces.line);
    EXPECT_EQ (whole.phase1, pieces.phase1);
    EXPECT_EQ (whole.phase2, pieces.phase2);
    EXPECT_EQ (whole.last, pieces.last);
}

// A stretch run in lanes (every read before the writes) gives the taps, the
// line, the write position and the feedback state of the sample-by-sample
// pass bit for bit: stretches that wrap the line mid-lane, delays from the
// shortest allowed (n + 2) to the longest (N - 4), reads that wrap (and
// reads of the line's last sample with its first), feedback
// in tanh's series and its exponential form, lengths that leave a tail.
TEST (Chorus, StretchInLanesEqualsTheSampleBySamplePass)
{
    const struct
    {
        double sampleRate;
        int32_t writeIndex;
        int n;
        float feedback;
        float inputScale;
    } cases[] = {
        { 48000.0, 0, 256, 0.291f, 0.3f },
        { 48000.0, 9600, 203, 0.6f, 4.0f },
        { 44100.0, 8700, 478, 0.0f, 1.0f },
        { 8000.0, 1590, 77, 0.6f, 0.01f },
        { 96000.0, 19203, 4, 0.3f, 2.0f },
        { 22050.0, 100, 7, -0.5f, 1.0f },
        { 48000.0, 9598, 1000, 0.45f, 1.5f },
        { 48000.0, 5000, 256, 0.2f, 1.0f },
    };

    juce::Random random (11);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.sampleRate) + " Hz at " + std::to_string (c.writeIndex));
        Chorus plain;
        plain.prepare (c.sampleRate);
        for (auto& x : plain.line)
            x = 2.0f * random.nextFloat() - 1.0f;
        plain.writeIndex = c.writeIndex;
        plain.last = 2.0f * random.nextFloat() - 1.0f;
        Chorus lanes = plain;

        const auto n = (size_t) c.n;
        const float shortest = (float) c.n + 2.0f;
        const float longest = (float) plain.line.size() - 4.0f;
        std::vector<float> in (n), delay1 (n), delay2 (n);
        for (size_t i = 0; i < n; ++i)
        {
            in[i] = c.inputScale * (2.0f * random.nextFloat() - 1.0f);
            delay1[i] = shortest + (longest - shortest) * random.nextFloat();
            // Half a sample past the write position reads the line's last
            // sample and its first.
            const auto at = (float) ((c.writeIndex + (int32_t) i) % (int32_t) plain.line.size());
            const float lastAndFirst = at + 0.5f >= shortest && at + 0.5f <= longest ? at + 0.5f : longest;
            const float picks[] { longest, shortest, lastAndFirst, delay1[i] };
            delay2[i] = picks[i % 4];
        }
        auto plainTap1 = delay1, plainTap2 = delay2, laneTap1 = delay1, laneTap2 = delay2;

        plain.runSamples (in.data(), plainTap1.data(), plainTap2.data(), c.n, c.feedback);
        lanes.runStretch (in.data(), laneTap1.data(), laneTap2.data(), c.n, c.feedback);

        EXPECT_EQ (plainTap1, laneTap1);
        EXPECT_EQ (plainTap2, laneTap2);
        EXPECT_EQ (plain.line, lanes.line);
        EXPECT_EQ (plain.writeIndex, lanes.writeIndex);
        EXPECT_EQ (plain.last, lanes.last);
    }
}

// Delays beyond the line are held at N - 4 samples.
TEST (Chorus, DelaysAreHeldInsideTheLine)
{
    auto chorus = prepared (44100.0, 0.25f, 0.25f); // both LFOs at their peak
    std::vector<float> in (8900, 0.0f);
    in[0] = 1.0f;
    const auto out = run (chorus, in, { -10.0f, -10.0f, 1000.0f, 0.0f, 5.0f });

    for (size_t k = 0; k < in.size(); ++k)
    {
        const float expected = k == 8820 ? 1.0f : 0.0f;
        ASSERT_NEAR (expected, out.tap1[k], 1.0e-6) << k;
        ASSERT_NEAR (expected, out.tap2[k], 1.0e-6) << k;
    }
}

// The line is written with the input plus tanh (feedback x tap 1's previous
// value); a constant input c settles at L = c + tanh (0.1 Intens L) on both
// taps.
TEST (Chorus, SaturatedFeedbackFromTheFirstTap)
{
    const struct
    {
        float input, intensity, dryWet;
    } cases[] = { { 0.5f, 6.0f, 9.0f }, { -1.0f, 3.0f, 2.0f }, { 3.0f, 6.0f, 5.0f }, { 1.0f, 0.0f, 9.0f } };

    for (const auto& c : cases)
    {
        double settled = c.input;
        for (int i = 0; i < 1000; ++i)
            settled = c.input + std::tanh (0.1 * c.intensity * settled);

        auto chorus = prepared (44100.0, 0.0f, 0.25f);
        const std::vector<float> in (44100, c.input);
        const auto out = run (chorus, in, { -10.0f, -10.0f, 0.01f, c.intensity, c.dryWet });

        for (size_t k = in.size() - 100; k < in.size(); ++k)
        {
            ASSERT_NEAR (settled, out.tap1[k], 1.0e-4) << c.input << " " << c.intensity;
            ASSERT_NEAR (settled, out.tap2[k], 1.0e-4) << c.input << " " << c.intensity;
            ASSERT_NEAR (c.input + 0.1 * c.dryWet * settled, out.left[k], 1.0e-4);
            ASSERT_NEAR (c.input + 0.1 * c.dryWet * settled, out.right[k], 1.0e-4);
        }
        EXPECT_EQ (out.tap1.back(), chorus.last);
    }

    // With noise in, each written sample carries the first tap of the
    // sample before.
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> in (3000);
    for (auto& s : in)
        s = dist (rng);
    auto chorus = prepared (48000.0, 0.1f, 0.6f);
    const auto out = run (chorus, in, { -4.0f, -6.0f, 15.0f, 6.0f, 5.0f });
    EXPECT_EQ (in[0], chorus.line[0]);
    for (size_t k = 1; k < in.size(); ++k)
        ASSERT_NEAR (in[k] + std::tanh (0.6 * out.tap1[k - 1]), chorus.line[k], 1.0e-6) << k;
}

TEST (Chorus, UnpreparedChorusPassesTheDrySignalAndStandsStill)
{
    Chorus chorus;
    const std::vector<float> in { 0.5f, -0.25f, 1.0f, 0.0f, -1.0f };
    std::vector<float> tap1 (in.size()), tap2 (in.size()), left (in.size()), right (in.size());
    chorus.process (in.data(), tap1.data(), tap2.data(), left.data(), right.data(), (int) in.size(),
                    { -4.0f, -4.0f, 70.0f, 6.0f, 9.0f });

    EXPECT_EQ (in, left);
    EXPECT_EQ (in, right);
    EXPECT_TRUE (chorus.line.empty());
    EXPECT_EQ (0, chorus.writeIndex);
    EXPECT_EQ (0.0f, chorus.phase1);
    EXPECT_EQ (0.25f, chorus.phase2);
    EXPECT_EQ (0.0f, chorus.last);
}

TEST (Chorus, ProcessingAllocatesNothing)
{
    auto chorus = prepared (48000.0, 0.0f, 0.25f);
    std::vector<float> in (4096, 0.3f), tap1 (4096), tap2 (4096), left (4096), right (4096);

    const AllocationScope scope;
    chorus.process (in.data(), tap1.data(), tap2.data(), left.data(), right.data(), 4096,
                    { -4.0f, -5.0f, 70.0f, 6.0f, 9.0f });
    Chorus::bypass (in.data(), left.data(), right.data(), 4096);
    EXPECT_EQ (0u, scope.allocations());
}
