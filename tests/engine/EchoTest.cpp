#include "engine/Echo.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

using Dulo::Echo;

namespace
{
// Runs the echo over the signal in blocks of blockSize samples.
void run (Echo& echo, std::vector<float>& s, float delaySeconds, float repeat, float amount, size_t blockSize = 512)
{
    for (size_t start = 0; start < s.size(); start += blockSize)
    {
        const auto count = std::min (blockSize, s.size() - start);
        echo.process (s.data() + start, (int) count, delaySeconds, repeat, amount);
    }
}

bool allZero (const std::vector<float>& v)
{
    return std::all_of (v.begin(), v.end(), [] (float x) { return x == 0.0f; });
}

// Sample-by-sample comparison that reports the first mismatch only.
void expectSignal (const std::vector<float>& expected, const std::vector<float>& actual)
{
    ASSERT_EQ (expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        if (std::abs (expected[i] - actual[i]) > 1e-6f)
        {
            ADD_FAILURE() << "sample " << i << ": expected " << expected[i] << ", got " << actual[i];
            return;
        }
    }
}
} // namespace

TEST (Echo, StartsEmptyAndPrepareGivesTheLineTwoPointTwoSecondsOfSilence)
{
    Echo fresh;
    EXPECT_TRUE (fresh.line.empty());
    EXPECT_EQ (0, fresh.writeIndex);
    EXPECT_EQ (-1.0f, fresh.smoothedDelay);
    EXPECT_EQ (44100.0, fresh.sampleRate);

    struct Case
    {
        double sampleRate;
        size_t size;
    };
    const Case cases[] = {
        { 44100.0, 97024 }, { 48000.0, 105604 }, { 96000.0, 211204 }, { 22050.0, 48514 }, { 8000.0, 17604 }, { 44100.5, 97025 }, // 97021.1 truncates
    };

    Echo echo;
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("sample rate " + std::to_string (c.sampleRate));
        // Leave the echo in a used state first.
        if (! echo.line.empty())
        {
            std::vector<float> s (100, 1.0f);
            run (echo, s, 0.001f, 5.0f, 5.0f);
        }

        echo.prepare (c.sampleRate);

        EXPECT_EQ (c.sampleRate, echo.sampleRate);
        EXPECT_EQ (c.size, echo.line.size());
        EXPECT_TRUE (allZero (echo.line));
        EXPECT_EQ (0, echo.writeIndex);
        EXPECT_EQ (-1.0f, echo.smoothedDelay);
    }
}

// An impulse at 0 and one of 0.5 at 1: each answers with dry at once, then
// every D samples with wet times a further factor of the feedback per
// repeat, and the output is the sum of both answers.
TEST (Echo, ImpulseRepeatsAfterTheClampedDelayWithFeedback)
{
    struct Case
    {
        double sampleRate;
        float delaySeconds, repeat, amount;
        size_t delay;
        const char* what;
    };
    const Case cases[] = {
        { 44100.0, 0.0f, 5.0f, 5.0f, 1, "delay 0: one sample" },
        { 1000.0, 0.0004f, 3.0f, 2.0f, 1, "below one sample: one sample" },
        { 48000.0, 0.5f, 6.0f, 2.0f, 24000, "half a second" },
        { 44100.0, 2.0f, 3.0f, 5.0f, 88200, "2 s at 44.1 kHz" },
        { 44100.0, 3.0f, 3.0f, 5.0f, 97022, "beyond the line: N - 2" },
        { 8000.0, 0.01f, 0.0f, 10.0f, 80, "no feedback, fully wet" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Echo echo;
        echo.prepare (c.sampleRate);

        const size_t n = 2 * c.delay + 2;
        std::vector<float> s (n, 0.0f);
        s[0] = 1.0f;
        s[1] = 0.5f;
        run (echo, s, c.delaySeconds, c.repeat, c.amount);

        const float wet = 0.1f * c.amount;
        const float feedback = 0.1f * c.repeat;
        std::vector<float> expected (n, 0.0f);
        for (const auto& [at, height] : { std::pair { (size_t) 0, 1.0f }, std::pair { (size_t) 1, 0.5f } })
        {
            expected[at] += height * (1.0f - wet);
            float repeatGain = wet;
            for (size_t i = at + c.delay; i < n; i += c.delay)
            {
                expected[i] += height * repeatGain;
                repeatGain *= feedback;
            }
        }

        EXPECT_FLOAT_EQ ((float) c.delay, echo.smoothedDelay);
        expectSignal (expected, s);
    }
}

TEST (Echo, FractionalDelayInterpolatesLinearly)
{
    Echo echo;
    echo.prepare (1024.0);
    std::vector<float> s (8, 0.0f);
    s[0] = 1.0f;
    s[3] = -2.0f;
    run (echo, s, 1.5f / 1024.0f, 0.0f, 10.0f); // 1.5 samples, fully wet

    expectSignal ({ 0.0f, 0.5f, 0.5f, 0.0f, -1.0f, -1.0f, 0.0f, 0.0f }, s);
}

// From 0.5 s to 1 s at 44.1 kHz the delay follows
// 44100 - 22050 exp (-n / 2205): a 50 ms time constant. In single precision
// the glide stops once a step is below half a unit in the last place, some
// 4 samples short of the target.
TEST (Echo, DelayChangeGlidesWithA50MillisecondTimeConstant)
{
    constexpr double sampleRate = 44100.0;
    Echo echo;
    echo.prepare (sampleRate);
    float silence = 0.0f;

    echo.process (&silence, 1, 0.5f, 3.0f, 5.0f);
    EXPECT_EQ (22050.0f, echo.smoothedDelay);

    const double c = std::exp (-1.0 / (0.05 * sampleRate));
    const int checkpoints[] = { 1, 100, 2205, 4410, 11025 };
    int done = 0;
    for (int n : checkpoints)
    {
        for (; done < n; ++done)
            echo.process (&silence, 1, 1.0f, 3.0f, 5.0f);
        SCOPED_TRACE ("after " + std::to_string (n) + " samples");
        EXPECT_NEAR (44100.0 - 22050.0 * std::pow (c, n), echo.smoothedDelay, 0.5);
    }

    std::vector<float> rest (44100, 0.0f);
    echo.process (rest.data(), (int) rest.size(), 1.0f, 3.0f, 5.0f);
    EXPECT_LE (echo.smoothedDelay, 44100.0f);
    EXPECT_GT (echo.smoothedDelay, 44095.0f);
}

// The echo's law written plainly, the delay smoothed on every sample.
struct PlainEcho
{
    std::vector<float> line;
    int32_t writeIndex = 0;
    float smoothedDelay;
    float rate;

    PlainEcho (const Echo& prepared)
        : line (prepared.line), smoothedDelay (prepared.smoothedDelay), rate ((float) prepared.sampleRate)
    {
    }

    void process (float* x, int n, float seconds, float repeat, float amount)
    {
        const auto size = (int32_t) line.size();
        const float samples = seconds * rate;
        const float target = samples < 1.0f ? 1.0f : std::fmin (samples, (float) (size - 2));
        const float smoothing = 1.0f - std::exp (-1.0f / (0.05f * rate));
        if (smoothedDelay < 0.0f)
            smoothedDelay = target;
        const float wet = 0.1f * amount;
        for (int i = 0; i < n; ++i)
        {
            smoothedDelay += (target - smoothedDelay) * smoothing;
            const float d = Dulo::DelayTap (writeIndex, smoothedDelay, size).read (line);
            line[(size_t) writeIndex] = x[i] + 0.1f * repeat * d;
            x[i] = (1.0f - wet) * x[i] + wet * d;
            if (++writeIndex == size)
                writeIndex = 0;
        }
    }
};

namespace
{
// The outputs of one block of n random samples through the echo and
// through the plain law, at the same settings.
struct BothOutputs
{
    std::vector<float> echo, plain;
};

BothOutputs randomBlockThroughBoth (Echo& echo, PlainEcho& plain, juce::Random& random, int n, float seconds,
                                    float repeat, float amount)
{
    BothOutputs out { std::vector<float> ((size_t) n), {} };
    for (auto& sample : out.echo)
        sample = 2.0f * random.nextFloat() - 1.0f;
    out.plain = out.echo;
    echo.process (out.echo.data(), n, seconds, repeat, amount);
    plain.process (out.plain.data(), n, seconds, repeat, amount);
    return out;
}
} // namespace

// Blocks of odd sizes through delay changes that glide and then settle (the
// delay standing still over whole blocks) give the plain law's output bit
// for bit; the shortest delays leave stretches of under four samples, or
// none at all.
TEST (Echo, EqualsThePlainLawThroughGlidesAndSettledStretches)
{
    Echo echo;
    echo.prepare (48000.0);
    PlainEcho plain (echo);
    juce::Random random (11);
    const int blockSizes[] = { 1, 7, 256, 333, 64 };
    int block = 0;
    for (const float seconds : { 0.3f, 0.31f, 1.7f, 0.02f, 0.0001f, 0.00015f, 0.00002f })
    {
        for (int done = 0; done < 2 * 48000;)
        {
            const int n = blockSizes[block++ % 5];
            const auto out = randomBlockThroughBoth (echo, plain, random, n, seconds, 6.0f, 4.0f);
            ASSERT_EQ (out.plain, out.echo) << seconds << " s, after " << done << " samples";
            done += n;
        }
        EXPECT_EQ (plain.smoothedDelay, echo.smoothedDelay);
        EXPECT_EQ (plain.writeIndex, echo.writeIndex);

        const float settled = echo.smoothedDelay;
        std::vector<float> x (256, 0.0f);
        std::vector<float> plainX (x);
        echo.process (x.data(), 256, seconds, 6.0f, 4.0f);
        plain.process (plainX.data(), 256, seconds, 6.0f, 4.0f);
        EXPECT_EQ (settled, echo.smoothedDelay) << "the glide has settled after two seconds";
        ASSERT_EQ (plainX, x);
    }
    EXPECT_EQ (plain.line, echo.line);
}

// A short line (at 1 kHz) under a fractional delay standing still, in
// blocks of odd sizes: the stretches' taps meet the line's end in every
// lane, and each sample still gives the plain law's output bit for bit.
TEST (Echo, EqualsThePlainLawWhereTapsMeetTheLinesEnd)
{
    Echo echo;
    echo.prepare (1000.0);
    PlainEcho plain (echo);
    juce::Random random (5);
    const int blockSizes[] = { 61, 5, 128, 3, 77 };
    for (int done = 0, block = 0; done < 40 * (int) echo.line.size(); ++block)
    {
        const int n = blockSizes[block % 5];
        const auto out = randomBlockThroughBoth (echo, plain, random, n, 0.0413f, 7.0f, 6.0f);
        ASSERT_EQ (out.plain, out.echo) << "after " << done << " samples";
        done += n;
    }
    EXPECT_EQ (plain.line, echo.line);
}

TEST (Echo, FirstBlockAfterPrepareStartsAtItsTarget)
{
    Echo echo;
    echo.prepare (48000.0);
    std::vector<float> x (256, 0.0f);
    echo.process (x.data(), 256, 1.0f, 0.0f, 5.0f);
    echo.process (x.data(), 256, 0.25f, 0.0f, 5.0f);
    ASSERT_GT (echo.smoothedDelay, 40000.0f); // still gliding down

    echo.prepare (48000.0);
    echo.process (x.data(), 1, 0.25f, 0.0f, 5.0f);
    EXPECT_EQ (12000.0f, echo.smoothedDelay);
}

TEST (Echo, EmptyBlockOnlySetsTheDelayToItsTarget)
{
    Echo echo;
    echo.prepare (44100.0);
    float x = 0.25f;

    echo.process (&x, 0, 2.0f, 3.0f, 5.0f);

    EXPECT_EQ (88200.0f, echo.smoothedDelay);
    EXPECT_EQ (0, echo.writeIndex);
    EXPECT_EQ (0.25f, x);
    EXPECT_TRUE (allZero (echo.line));
}

TEST (Echo, UnpreparedEchoLeavesTheSignalAlone)
{
    Echo echo;
    std::vector<float> s { 1.0f, -2.0f, 3.0f };
    const auto before = s;

    run (echo, s, 0.5f, 5.0f, 5.0f);

    EXPECT_EQ (before, s);
    EXPECT_EQ (-1.0f, echo.smoothedDelay);
    EXPECT_EQ (0, echo.writeIndex);
}

TEST (Echo, ProcessingAllocatesNothing)
{
    Echo echo;
    echo.prepare (44100.0);
    std::vector<float> s (200000, 0.5f);

    AllocationScope scope;
    run (echo, s, 0.3f, 4.0f, 3.0f, 4096);
    run (echo, s, 1.9f, 4.0f, 3.0f, 4096);
    EXPECT_EQ (0u, scope.allocations());
}
