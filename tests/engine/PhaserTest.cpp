/*
 * Checks the Phaser's four-stage allpass sweep against double-precision laws and against the plain
 * form in Dulo::Reference. The tests drive the public fields sampleRate, phase, state and coef
 * through prepare, rest and process (samples, count, rate, width, modAmount, amount), where rate
 * is a pitch in octaves read by the same 440 Hz-at-5 law as hz. expectedCoefficients rebuilds the
 * four coefficients from an LFO phase, so a test can set the phase, run a few samples and read
 * back which phase the engine used. Together the tests pin the reset rules of prepare, the
 * 16-sample coefficient timing, LFO wrapping, the wet and dry sum, the energy of the allpass
 * chain, the amount-0 path and bit-exact agreement with the plain form.
 */
#include "AllocationCounter.h"
#include "SignalMeasure.h"
#include "engine/Phaser.h"
#include "reference/Phaser.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

using Dulo::Phaser;

namespace
{
constexpr double pi = 3.14159265358979323846;

// Octave 5 is 440 Hz and each unit is one octave: hz (0) = 440 / 32 = 13.75 Hz, and hz (-3) =
// 1.71875 Hz.
double hz (double octave) { return 440.0 * std::pow (2.0, octave - 5.0); }

// The allpass coefficients for an LFO phase, in double precision.
std::array<double, 4> expectedCoefficients (double sampleRate, double phase, double width, double modAmount)
{
    // The sine's [-1, 1] maps onto 0..10 octaves, scaled by modAmount / 10: at phase 0.25 with
    // modAmount 10 the sweep is 10, at phase 0.75 it is 0, and modAmount 0 pins it at 0 for any
    // phase.
    const double sweep = (5.0 * std::sin (2.0 * pi * phase) + 5.0) * modAmount * 0.1;
    std::array<double, 4> c {};
    for (int k = 0; k < 4; ++k)
    {
        // Stage k sits k * width octaves above the sweep, so with width 2.32 the four stages span
        // about 7 octaves.
        const double f = hz (sweep + k * width);
        // The lower limit is tested first, so a frequency under 20 Hz becomes 20 Hz even where
        // 0.45 sr would be lower still.
        const double fc = f < 20.0 ? 20.0 : std::min (f, 0.45 * sampleRate);
        // Prewarped bilinear first-order allpass: t > 0 keeps the coefficient inside (-1, 1), and
        // fc = sr / 4 gives t = 1 and a coefficient of 0.
        const double t = std::tan (pi * fc / sampleRate);
        c[(size_t) k] = (t - 1.0) / (t + 1.0);
    }
    return c;
}

// Sums squares in double from index `from` to the end; an empty range gives 0.
double energy (const std::vector<float>& v, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < v.size(); ++i)
        sum += (double) v[i] * v[i];
    return sum;
}

// The 2e-5 tolerance leaves room for the engine computing in float what the expectation computes
// in double.
void expectCoefficients (const Phaser& p, const std::array<double, 4>& expected)
{
    for (size_t k = 0; k < 4; ++k)
        EXPECT_NEAR (expected[k], p.coef[k], 2e-5) << "stage " << k;
}
} // namespace

// prepare must restart the LFO at phase 0 and clear the allpass states, yet leave the coefficients
// for the next update to replace.
TEST (Phaser, PrepareSetsTheRateRestartsTheLfoAndSilencesTheStagesButKeepsTheCoefficients)
{
    Phaser p;
    // Before any prepare the phaser assumes 44.1 kHz.
    EXPECT_EQ (44100.0, p.sampleRate);
    p.phase = 0.3f;
    for (int k = 0; k < 4; ++k)
    {
        p.state[k] = 1.0f + (float) k;
        p.coef[k] = -0.5f + 0.1f * (float) k;
    }

    p.prepare (96000.0);

    EXPECT_EQ (96000.0, p.sampleRate);
    EXPECT_EQ (0.0f, p.phase);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (0.0f, p.state[k]);
        EXPECT_FLOAT_EQ (-0.5f + 0.1f * (float) k, p.coef[k]);
    }
}

// One sample is enough: the coefficients come from the phase the block starts on, before it
// advances. The cases reach both clamps; with no sweep the lowest stage would sit at 13.75 Hz and
// is raised to 20 Hz.
TEST (Phaser, CoefficientsFollowTheSweptBreakFrequenciesWithinTheirLimits)
{
    struct Case
    {
        double sampleRate, phase, width, modAmount;
        const char* what;
    };
    const Case cases[] = {
        { 48000.0, 0.0, 2.32, 1.95, "LFO at its midpoint, default width" },
        { 48000.0, 0.25, 1.0, 10.0, "top of a 10-octave sweep: upper stages held at 0.45 sr" },
        { 44100.0, 0.75, 0.1, 10.0, "bottom of the sweep: every stage below 20 Hz, held there" },
        { 96000.0, 0.6, 4.0, 5.0, "wide spread at 96 kHz" },
        { 22050.0, 0.1, 3.0, 7.0, "low rate: the top stages reach 0.45 sr" },
        { 48000.0, 0.4, 0.5, 0.0, "no sweep: stages from f(0) = 13.75 Hz upwards" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Phaser p;
        p.prepare (c.sampleRate);
        p.phase = (float) c.phase;
        float x = 0.0f;
        // A rate of 0 means hz (0) = 13.75 Hz, not a stopped LFO; only the first sample's phase
        // matters here, so the motion after it does not.
        p.process (&x, 1, 0.0f, (float) c.width, (float) c.modAmount, 5.0f);

        expectCoefficients (p, expectedCoefficients (c.sampleRate, c.phase, c.width, c.modAmount));
    }
}

// Coefficients are refreshed at samples 0, 16, 32 and so on, counted from each block's start, so a
// block boundary restarts the count: blocks of 20 and 20 update at 0, 16, 20 and 36, and the last
// of these is 36.
TEST (Phaser, CoefficientsAreRecomputedEvery16SamplesFromEachBlocksStart)
{
    constexpr double sampleRate = 48000.0;
    constexpr double startPhase = 0.1;
    // A 440 Hz LFO moves the sweep by a large step per sample, so the sample
    // at which the coefficients were taken is visible in them.
    const double increment = 440.0 / sampleRate;

    struct Case
    {
        std::vector<int> blocks;
        int updateSample; // counted from the first block's start
    };
    // An empty block updates nothing, so { 40, 0 } keeps the update from sample 32; { 17 } sees
    // its second update at 16, and { 10, 5 } updates again at the second block's start, sample 10.
    const Case cases[] = {
        { { 1 }, 0 },
        { { 15 }, 0 },
        { { 16 }, 0 },
        { { 17 }, 16 },
        { { 33 }, 32 },
        { { 10, 5 }, 10 },
        { { 20, 20 }, 36 },
        { { 16, 16 }, 16 },
        { { 40, 0 }, 32 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("update at sample " + std::to_string (c.updateSample));
        Phaser p;
        p.prepare (sampleRate);
        p.phase = (float) startPhase;
        int total = 0;
        for (int length : c.blocks)
        {
            // 64 zeros cover the longest block of 40; silence is enough because only the
            // coefficients and the phase are checked.
            std::vector<float> x (64, 0.0f);
            p.process (x.data(), length, 5.0f, 1.0f, 10.0f, 10.0f);
            total += length;
        }

        expectCoefficients (p, expectedCoefficients (sampleRate, startPhase + c.updateSample * increment, 1.0, 10.0));
        // The phase advances by 440 / 48000, about 0.00917, on every sample, whatever the update
        // timing.
        EXPECT_NEAR (startPhase + total * increment, p.phase, 1e-5);
    }
}

// 2501 samples at 0.44 cycles each make 1100.44 cycles, so the phase must end near 0.44 and inside
// [0, 1).
TEST (Phaser, LfoPhaseWrapsIntoTheUnitInterval)
{
    Phaser p;
    p.prepare (1000.0);
    std::vector<float> x (2501, 0.0f);
    // f(5) = 440 Hz at 1 kHz: 0.44 cycles per sample.
    p.process (x.data(), (int) x.size(), 5.0f, 1.0f, 1.0f, 1.0f);

    const double cycles = 2501 * 0.44;
    EXPECT_NEAR (cycles - std::floor (cycles), p.phase, 1e-3);
    EXPECT_GE (p.phase, 0.0f);
    EXPECT_LT (p.phase, 1.0f);
}

// With no sweep the coefficients are fixed and a sine comes out as
// sin (w n) + wet * |H| sin (w n + arg H), H the product of the four
// first-order allpasses (c + z^-1) / (1 + c z^-1).
TEST (Phaser, SteadyStateSineMatchesTheFourAllpassesAddedToTheDrySignal)
{
    constexpr double sampleRate = 48000.0;
    struct Case
    {
        double frequency, width, amount;
    };
    const Case cases[] = {
        { 50.0, 2.32, 10.0 },
        { 440.0, 2.32, 10.0 },
        { 1000.0, 1.5, 5.0 },
        { 5000.0, 3.0, 10.0 },
        { 12000.0, 4.0, 2.5 },
        { 300.0, 0.1, 10.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("sine " + std::to_string (c.frequency) + " Hz, width " + std::to_string (c.width));
        // With modAmount 0 the sweep is 0 at every phase, so these coefficients hold throughout
        // the run and neither the phase argument nor the rate of -8 matters.
        const auto coef = expectedCoefficients (sampleRate, 0.0, c.width, 0.0);
        const double w = 2.0 * pi * c.frequency / sampleRate;
        const std::complex<double> z1 = std::polar (1.0, -w);
        std::complex<double> h = 1.0;
        for (double ck : coef)
            h *= (ck + z1) / (1.0 + ck * z1);
        // Each allpass factor has magnitude 1 on the unit circle, so their product must too.
        ASSERT_NEAR (1.0, std::abs (h), 1e-12);
        // The wet path is scaled by amount / 10 and added to the dry signal: amount 10 sums the
        // dry and allpassed sine at equal weight.
        const std::complex<double> gain = 1.0 + 0.1 * c.amount * h;

        // One second of settling lets the chain's start-up transient die away before the 2000
        // compared samples.
        const size_t settle = 48000, n = settle + 2000;
        std::vector<float> x (n);
        for (size_t i = 0; i < n; ++i)
            x[i] = (float) std::sin (w * (double) i);

        Phaser p;
        p.prepare (sampleRate);
        p.process (x.data(), (int) n, -8.0f, (float) c.width, 0.0f, (float) c.amount);

        double worst = 0.0;
        for (size_t i = settle; i < n; ++i)
        {
            // The imaginary part of gain * e^(j w i) is the predicted steady-state output at
            // sample i.
            const double expected = std::imag (gain * std::polar (1.0, w * (double) i));
            worst = std::max (worst, std::abs (expected - x[i]));
        }
        EXPECT_LT (worst, 2e-3);
    }
}

// An allpass chain has unit gain at every frequency, so white noise keeps its energy to within 1%.
TEST (Phaser, AllpassChainKeepsTheEnergyOfNoise)
{
    for (double width : { 0.5, 2.32, 4.0 })
    {
        SCOPED_TRACE ("width " + std::to_string (width));
        Phaser p;
        p.prepare (48000.0);
        // Sets the coefficients straight from the width with no sweep, then runs only the
        // reference allpass chain, one sample at a time, with no dry and wet mix.
        Dulo::Reference::updateCoefficients (p, (float) width, 0.0f);

        const auto in = whiteNoise (1 << 18, 7);
        std::vector<float> out (in.size());
        for (size_t i = 0; i < in.size(); ++i)
            out[i] = Dulo::Reference::allpassChain (p, in[i]);

        EXPECT_NEAR (1.0, energy (out, 0) / energy (in, 0), 0.01);
    }
}

// With amount 0 the output equals the input exactly, yet the LFO, allpass states and coefficients
// evolve just as they do at amount 10.
TEST (Phaser, AmountZeroPassesTheBusWhileTheLfoAndStagesRunOn)
{
    const auto in = whiteNoise (1000, 3);
    Phaser silent, full;
    silent.prepare (44100.0);
    full.prepare (44100.0);

    auto outSilent = in;
    auto outFull = in;
    {
        // Neither process call may allocate while the scope counts.
        AllocationScope scope;
        silent.process (outSilent.data(), (int) in.size(), -3.0f, 2.32f, 6.0f, 0.0f);
        full.process (outFull.data(), (int) in.size(), -3.0f, 2.32f, 6.0f, 10.0f);
        EXPECT_EQ (0u, scope.allocations());
    }

    EXPECT_EQ (in, outSilent);
    EXPECT_NE (in, outFull);
    // 1000 samples at hz (-3) = 1.71875 Hz and 44.1 kHz advance the phase by about 0.039 cycles.
    EXPECT_NEAR (1000.0 * hz (-3.0) / 44100.0, silent.phase, 1e-5);
    EXPECT_EQ (full.phase, silent.phase);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NE (0.0f, silent.state[k]);
        EXPECT_EQ (full.state[k], silent.state[k]);
        EXPECT_EQ (full.coef[k], silent.coef[k]);
    }
}

// Runs of stretches against the plain form, stretch by stretch: block
// lengths off the 16-sample stretches, blocks of one, blocks longer than a
// run and not a multiple of it, a fast LFO that moves the coefficients at
// every stretch, settings changed between blocks, and rests.
TEST (Phaser, ProcessGivesThePlainFormsSamplesStatesAndLfoBitForBit)
{
    // Each block first rests `rest` samples at its rate, then processes `length` samples with its
    // own settings.
    struct Block
    {
        int length, rest;
        float rate, width, modAmount, amount;
    };
    struct Case
    {
        double sampleRate;
        std::vector<Block> blocks;
        const char* what;
    };
    const Case cases[] = {
        { 48000.0, { { 256, 0, -8.16f, 2.32f, 1.95f, 2.45f }, { 256, 0, -8.16f, 2.32f, 1.95f, 2.45f } }, "default patch" },
        { 44100.0, { { 1, 0, 5.0f, 1.0f, 10.0f, 10.0f }, { 2, 0, 5.0f, 1.0f, 10.0f, 10.0f }, { 3, 0, 5.0f, 1.0f, 10.0f, 10.0f } }, "blocks of a few samples" },
        { 48000.0, { { 17, 0, 6.0f, 1.5f, 10.0f, 10.0f }, { 33, 0, 6.0f, 1.5f, 10.0f, 10.0f }, { 7, 0, 6.0f, 0.7f, 3.0f, 4.0f } }, "an 880 Hz LFO across stretches, settings changed" },
        { 96000.0, { { 257, 0, 4.0f, 4.0f, 10.0f, 10.0f }, { 0, 0, 4.0f, 4.0f, 10.0f, 10.0f }, { 1000, 0, 4.0f, 4.0f, 10.0f, 10.0f } }, "past a run, an empty block" },
        { 22050.0, { { 100, 0, -3.0f, 3.0f, 7.0f, 10.0f }, { 61, 500, -3.0f, 3.0f, 7.0f, 10.0f }, { 45, 37, 2.0f, 0.1f, 10.0f, 0.0f } }, "rest then process, amount 0" },
        { 48000.0, { { 4, 0, 3.0f, 2.0f, 8.0f, 6.0f }, { 15, 3, 3.0f, 2.0f, 8.0f, 6.0f }, { 16, 0, 3.0f, 2.0f, 8.0f, 6.0f }, { 255, 0, 3.0f, 2.0f, 8.0f, 6.0f } }, "lengths about a stretch and a run" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Phaser runs, plain;
        runs.prepare (c.sampleRate);
        plain.prepare (c.sampleRate);
        // The seed steps once per block, so each block gets fresh noise, the same for both
        // phasers.
        unsigned seed = 11;
        for (const auto& b : c.blocks)
        {
            runs.rest (b.rest, b.rate);
            plain.rest (b.rest, b.rate);
            const auto in = whiteNoise ((size_t) b.length, seed++);
            auto out = in;
            auto expected = in;
            runs.process (out.data(), b.length, b.rate, b.width, b.modAmount, b.amount);
            Dulo::Reference::processPhaser (plain, expected.data(), b.length, b.rate, b.width, b.modAmount, b.amount);

            for (size_t i = 0; i < in.size(); ++i)
                ASSERT_EQ (expected[i], out[i]) << "block of " << b.length << ", sample " << i;
            EXPECT_EQ (plain.phase, runs.phase);
            for (int k = 0; k < 4; ++k)
            {
                EXPECT_EQ (plain.state[k], runs.state[k]) << "stage " << k;
                EXPECT_EQ (plain.coef[k], runs.coef[k]) << "stage " << k;
            }
        }
    }
}
