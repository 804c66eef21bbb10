#include "SignalMeasure.h"
#include "engine/DelayTap.h"
#include "engine/Ensemble.h"
#include "engine/Sine.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using Dulo::Ensemble;
using Dulo::GrainLanes;
using Dulo::GrainShifter;

namespace
{
constexpr double pi = 3.14159265358979323846;

const float startPhasesA[] = { 0.0f, 0.13f, 0.26f, 0.39f, 0.52f, 0.65f };
const float startPhasesB[] = { 0.07f, 0.24f, 0.41f, 0.58f, 0.75f, 0.92f };

// One shifter's case run in all four lanes of a GrainLanes, a sample at a
// time as a stretch of one: both pairs of lanes must give the same output
// and every lane the same phase.
struct FourLanes
{
    std::array<GrainShifter, 4> shifters;

    FourLanes (double sampleRate, float startPhase)
    {
        for (auto& s : shifters)
            s.prepare (sampleRate, startPhase);
    }

    const GrainShifter& shifter() const { return shifters[0]; }

    float process (float x, float ratio)
    {
        GrainLanes lanes ({ &shifters[0], &shifters[1], &shifters[2], &shifters[3] }, { ratio, ratio, ratio, ratio });
        float first = 0.0f, second = 0.0f;
        lanes.processPairs (&x, &x, &first, &second, 1);
        lanes.store();
        EXPECT_EQ (first, second);
        for (size_t k = 1; k < 4; ++k)
            EXPECT_EQ (shifters[0].phase, shifters[k].phase) << "lane " << k;
        return first;
    }
};

// The shifter as plain scalar code, a sample at a time, on its own prepared
// state: what each lane must compute bit for bit.
struct ScalarShifter
{
    GrainShifter s;

    float process (float x, float ratio)
    {
        const auto size = s.lineSize();
        const auto len = (float) s.grainLength;
        s.buffer[(size_t) s.writeIndex] = x;

        const float p1 = s.phase;
        const float p2 = p1 + 0.5f < 1.0f ? p1 + 0.5f : p1 - 0.5f;
        const float w = Dulo::sinPi (p1);
        const float window = w * w;
        const float tap1 = Dulo::DelayTap (s.writeIndex, p1 * len + 1.0f, size).read (s.buffer);
        const float tap2 = Dulo::DelayTap (s.writeIndex, p2 * len + 1.0f, size).read (s.buffer);

        s.phase = p1 + (1.0f - ratio) / len;
        if (s.phase >= 1.0f)
            s.phase -= 1.0f;
        if (s.phase < 0.0f)
            s.phase += 1.0f;
        if (++s.writeIndex == size)
            s.writeIndex = 0;

        return window * tap1 + (1.0f - window) * tap2;
    }
};

// Three stages of a raised and a lowered scalar shifter, each stage the mean
// of its pair.
float scalarLattice (std::array<ScalarShifter, 6>& lattice, float x, float up, float down)
{
    for (size_t stage = 0; stage < 6; stage += 2)
        x = 0.5f * (lattice[stage].process (x, up) + lattice[stage + 1].process (x, down));
    return x;
}

// Both lattices for one input sample.
std::array<float, 2> processSample (Ensemble& e, float x, float ratioA, float ratioB)
{
    std::array<float, 2> y {};
    e.process (&x, &y[0], &y[1], 1, ratioA, ratioB);
    return y;
}

struct Outputs
{
    std::vector<float> a, b;
};

Outputs processAll (Ensemble& e, const std::vector<float>& input, float ratioA, float ratioB)
{
    Outputs out { std::vector<float> (input.size()), std::vector<float> (input.size()) };
    e.process (input.data(), out.a.data(), out.b.data(), (int) input.size(), ratioA, ratioB);
    return out;
}

double otherTapPhase (double p)
{
    return p + 0.5 < 1.0 ? p + 0.5 : p - 0.5;
}

// Upward zero crossings, located by linear interpolation; returns the mean
// frequency between the first and the last one.
double zeroCrossingFrequency (const std::vector<float>& y, size_t begin, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t n = begin + 1; n < y.size(); ++n)
    {
        if (y[n - 1] < 0.0f && y[n] >= 0.0f)
        {
            const double t = (double) (n - 1) + y[n - 1] / (double) (y[n - 1] - y[n]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    return (crossings - 1) * sampleRate / (last - first);
}
} // namespace

TEST (GrainShifter, PrepareSizesTheGrainAndTheLineFromTheSampleRate)
{
    struct Case
    {
        double sampleRate;
        int grain, size;
    };
    // Grain = 6 % of the rate truncated, at least 64; line = 2 grains + 4,
    // the buffer the line and the copies of its first samples past its end.
    const Case cases[] = {
        { 44100.0, 2646, 5296 },
        { 48000.0, 2880, 5764 },
        { 96000.0, 5760, 11524 },
        { 192000.0, 11520, 23044 },
        { 22050.0, 1323, 2650 },
        { 44116.0, 2646, 5296 }, // 2646.96 truncates
        { 1100.0, 66, 136 },
        { 1000.0, 64, 132 }, // 60: raised to the minimum
        { 8.0, 64, 132 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("sample rate " + std::to_string (c.sampleRate));
        GrainShifter s;
        s.writeIndex = 17;
        s.prepare (c.sampleRate, 0.25f);

        EXPECT_EQ (c.grain, s.grainLength);
        ASSERT_EQ (c.size, s.lineSize());
        ASSERT_EQ ((size_t) (c.size + GrainShifter::mirrored), s.buffer.size());
        EXPECT_EQ (0, s.writeIndex);
        EXPECT_EQ (0.25f, s.phase);
        EXPECT_TRUE (std::all_of (s.buffer.begin(), s.buffer.end(), [] (float v) { return v == 0.0f; }));
    }
}

TEST (Ensemble, PrepareGivesEveryShifterItsLineAndStartingPhase)
{
    for (double sampleRate : { 1000.0, 44100.0 })
    {
        SCOPED_TRACE ("sample rate " + std::to_string (sampleRate));
        Ensemble e;
        e.prepare (sampleRate);
        const int grain = sampleRate == 1000.0 ? 64 : 2646;

        for (size_t i = 0; i < 6; ++i)
        {
            SCOPED_TRACE ("shifter " + std::to_string (i));
            EXPECT_FLOAT_EQ (startPhasesA[i], e.latticeA[i].phase);
            EXPECT_FLOAT_EQ (startPhasesB[i], e.latticeB[i].phase);

            for (const auto* s : { &e.latticeA[i], &e.latticeB[i] })
            {
                EXPECT_EQ (grain, s->grainLength);
                EXPECT_EQ (2 * grain + 4, s->lineSize());
                EXPECT_EQ (0, s->writeIndex);
            }
        }
    }
}

TEST (Ensemble, RepreparationReturnsToSilenceAndTheStartingPhases)
{
    struct Case
    {
        double firstRate, secondRate;
    };
    const Case cases[] = { { 44100.0, 44100.0 }, { 96000.0, 44100.0 }, { 1000.0, 48000.0 } };
    const float up = std::exp2 (0.1f);
    const auto input = whiteNoise (20000, 3);

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("rates " + std::to_string (c.firstRate) + " then " + std::to_string (c.secondRate));
        Ensemble used;
        used.prepare (c.firstRate);
        processAll (used, input, up, up);
        used.prepare (c.secondRate);

        for (size_t i = 0; i < 6; ++i)
        {
            EXPECT_FLOAT_EQ (startPhasesA[i], used.latticeA[i].phase);
            EXPECT_FLOAT_EQ (startPhasesB[i], used.latticeB[i].phase);
            for (const auto* s : { &used.latticeA[i], &used.latticeB[i] })
            {
                EXPECT_EQ (0, s->writeIndex);
                EXPECT_TRUE (std::all_of (s->buffer.begin(), s->buffer.end(), [] (float v) { return v == 0.0f; }));
            }
        }

        // From then on it behaves exactly as a freshly prepared ensemble.
        Ensemble fresh;
        fresh.prepare (c.secondRate);
        const std::vector<float> start (input.begin(), input.begin() + 8000);
        const auto expected = processAll (fresh, start, up, up);
        const auto actual = processAll (used, start, up, up);
        EXPECT_EQ (expected.a, actual.a);
        EXPECT_EQ (expected.b, actual.b);
    }
}

TEST (GrainShifter, RatioOneMixesTwoFixedInterpolatedDelays)
{
    struct Case
    {
        double sampleRate;
        float phase;
    };
    const Case cases[] = {
        { 1000.0, 0.0f },
        { 1000.0, 0.13f },
        { 1000.0, 0.5f },
        { 1000.0, 0.77f },
        { 44100.0, 0.26f },
        { 44100.0, 0.92f },
        { 48000.0, 0.41f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("sample rate " + std::to_string (c.sampleRate) + " phase " + std::to_string (c.phase));
        FourLanes s (c.sampleRate, c.phase);
        const double len = s.shifter().grainLength;
        const auto size = (size_t) s.shifter().lineSize();

        // Linear interpolation at a delay D is a convolution with a triangle
        // of half-width 1 centred on D; each tap is weighted by sin^2.
        const double taps[] = { c.phase, otherTapPhase (c.phase) };
        std::vector<double> kernel ((size_t) len + 3, 0.0);
        for (double p : taps)
        {
            const double delay = p * len + 1.0;
            const double weight = std::pow (std::sin (pi * p), 2.0);
            for (size_t k = 0; k < kernel.size(); ++k)
                kernel[k] += weight * std::max (0.0, 1.0 - std::abs ((double) k - delay));
        }

        const auto input = whiteNoise (3 * size, 7);
        // The read position is held in float: its resolution at the far end
        // of the line bounds the interpolation error.
        const double tolerance = (double) size * std::ldexp (1.0, -22);
        for (size_t n = 0; n < input.size(); ++n)
        {
            double expected = 0.0;
            for (size_t k = 0; k < kernel.size() && k <= n; ++k)
                expected += kernel[k] * input[n - k];

            ASSERT_NEAR (expected, s.process (input[n], 1.0f), tolerance) << "sample " << n;
        }
        EXPECT_EQ (c.phase, s.shifter().phase);
    }
}

TEST (GrainShifter, PhaseDriftsAgainstTheRatioAndWrapsIntoRange)
{
    struct Case
    {
        double sampleRate;
        double ratio;
    };
    const Case cases[] = {
        { 1000.0, std::exp2 (0.1) },
        { 1000.0, std::exp2 (-0.1) },
        { 44100.0, std::exp2 (1.0 / 12.0) },
        { 44100.0, std::exp2 (-1.0 / 12.0) },
        { 48000.0, std::exp2 (0.02) },
        { 1000.0, 0.5 },
    };
    const float startPhase = 0.3f;
    const int fullTurns = 3;

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("sample rate " + std::to_string (c.sampleRate) + " ratio " + std::to_string (c.ratio));
        FourLanes s (c.sampleRate, startPhase);
        const double step = (1.0 - (double) (float) c.ratio) / s.shifter().grainLength;

        // Run until the phase has travelled half a turn past the last
        // expected wrap, so the count is unambiguous.
        const double distance = step < 0.0 ? fullTurns + 0.5 + startPhase : fullTurns + 0.5 + (1.0 - startPhase);
        const auto steps = (size_t) std::lround (distance / std::abs (step));

        int wraps = 0;
        for (size_t n = 0; n < steps; ++n)
        {
            const double before = s.shifter().phase;
            s.process (0.0f, (float) c.ratio);
            const double after = s.shifter().phase;
            ASSERT_GE (after, 0.0);
            ASSERT_LT (after, 1.0);

            double moved = after - before;
            if (std::abs (moved - step) > 1.0e-6)
            {
                // Falling phases wrap from just above 0 to just below 1;
                // rising ones from just below 1 to just above 0.
                if (step < 0.0)
                {
                    ASSERT_LT (before, -step) << "step " << n;
                    ASSERT_GT (after, 1.0 + step) << "step " << n;
                    moved -= 1.0;
                }
                else
                {
                    ASSERT_GT (before, 1.0 - step) << "step " << n;
                    ASSERT_LT (after, step) << "step " << n;
                    moved += 1.0;
                }
                ++wraps;
            }
            ASSERT_NEAR (step, moved, 1.0e-6) << "step " << n;
        }
        EXPECT_EQ (fullTurns + 1, wraps);
    }
}

TEST (GrainShifter, ConstantInputComesOutUnchangedOnceTheLineIsFilled)
{
    struct Case
    {
        double sampleRate;
        float ratio, value;
    };
    const Case cases[] = {
        { 1000.0, 1.0f, 0.7f },
        { 1000.0, std::exp2 (0.1f), -0.25f },
        { 1000.0, std::exp2 (-0.1f), 1.0f },
        { 44100.0, std::exp2 (1.0f / 12.0f), 0.5f },
        { 48000.0, std::exp2 (-0.05f), -0.9f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("sample rate " + std::to_string (c.sampleRate) + " ratio " + std::to_string (c.ratio));
        FourLanes s (c.sampleRate, 0.6f);
        const int grain = s.shifter().grainLength;
        // The longest delay is grain + 1 samples, read with one more for the
        // interpolation.
        const int filled = grain + 2;
        for (int n = 0; n < filled; ++n)
            s.process (c.value, c.ratio);

        // Several grains, so both taps wrap while the output is checked.
        for (int n = 0; n < 20 * grain; ++n)
            ASSERT_NEAR (c.value, s.process (c.value, c.ratio), 1.0e-5) << "sample " << n;
    }
}

TEST (Ensemble, ConstantInputComesOutOfBothLatticesUnchanged)
{
    struct Case
    {
        double sampleRate;
        float up, value;
    };
    const Case cases[] = {
        { 1000.0, std::exp2 (0.1f), 0.8f },
        { 44100.0, std::exp2 (0.1f), -0.4f },
        { 48000.0, std::exp2 (0.03f), 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("sample rate " + std::to_string (c.sampleRate) + " up " + std::to_string (c.up));
        Ensemble e;
        e.prepare (c.sampleRate);
        const int grain = e.latticeA[0].grainLength;
        const float down = 1.0f / c.up;

        // Each of the three stages fills its lines in turn.
        processAll (e, std::vector<float> ((size_t) (3 * (grain + 2)), c.value), c.up, c.up);

        // Lattice B runs with the lowered ratio as its raised one.
        const auto out = processAll (e, std::vector<float> ((size_t) (20 * grain), c.value), c.up, down);
        for (size_t n = 0; n < out.a.size(); ++n)
        {
            ASSERT_NEAR (c.value, out.a[n], 1.0e-5) << "sample " << n;
            ASSERT_NEAR (c.value, out.b[n], 1.0e-5) << "sample " << n;
        }
    }
}

// Each lattice is three stages of a raised and a lowered shifter, each stage
// the mean of its pair; run as lanes it matches the scalar shifters bit for
// bit, in blocks of any length, and leaves the same phases and write
// positions behind. Blocks go in chunks of up to 64 samples, each chunk's
// writes ahead of its reads: blocks just under, at and over one and two
// chunks, and blocks longer than the shortest grain (64 samples at 1 kHz),
// longer than its line, or the whole input at once.
TEST (Ensemble, LatticesAreThreeStagesOfRaisedAndLoweredPairsBitForBit)
{
    struct Case
    {
        double sampleRate;
        float ratioA, ratioB;
        int block;
    };
    const Case cases[] = {
        { 1000.0, std::exp2 (0.08f), std::exp2 (0.08f), 1 },
        { 1000.0, std::exp2 (0.08f), std::exp2 (-0.3f), 7 },
        { 1000.0, 1.0f, std::exp2 (1.0f / 12.0f), 64 },
        { 44100.0, std::exp2 (0.1f), std::exp2 (0.05f), 256 },
        { 48000.0, std::exp2 (-0.02f), std::exp2 (0.5f), 333 },
        { 1000.0, std::exp2 (0.1f), std::exp2 (-0.1f), 63 },
        { 1000.0, std::exp2 (-0.5f), std::exp2 (0.5f), 65 },
        { 1000.0, std::exp2 (0.5f), std::exp2 (0.02f), 127 },
        { 1000.0, std::exp2 (0.3f), std::exp2 (-0.02f), 128 },
        { 1000.0, std::exp2 (-0.08f), std::exp2 (0.3f), 129 },
        { 1000.0, std::exp2 (0.1f), std::exp2 (0.1f), 133 },
        { 1100.0, std::exp2 (0.2f), std::exp2 (-0.2f), 6000 },
        { 22050.0, std::exp2 (0.1f), std::exp2 (-0.1f), 1500 },
        { 22050.0, std::exp2 (0.01f), std::exp2 (0.05f), 6000 },
    };
    // Long enough for every line and phase to wrap at 1 kHz.
    const auto input = whiteNoise (6000, 11);

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("sample rate " + std::to_string (c.sampleRate) + " block " + std::to_string (c.block));
        Ensemble e;
        e.prepare (c.sampleRate);
        std::array<ScalarShifter, 6> manualA, manualB;
        for (size_t i = 0; i < 6; ++i)
        {
            manualA[i].s = e.latticeA[i];
            manualB[i].s = e.latticeB[i];
        }

        std::vector<float> outA (input.size()), outB (input.size());
        for (size_t n = 0; n < input.size(); n += (size_t) c.block)
        {
            const int count = (int) std::min ((size_t) c.block, input.size() - n);
            e.process (input.data() + n, outA.data() + n, outB.data() + n, count, c.ratioA, c.ratioB);
        }

        for (size_t n = 0; n < input.size(); ++n)
        {
            ASSERT_EQ (scalarLattice (manualA, input[n], c.ratioA, 1.0f / c.ratioA), outA[n]) << "sample " << n;
            ASSERT_EQ (scalarLattice (manualB, input[n], c.ratioB, 1.0f / c.ratioB), outB[n]) << "sample " << n;
        }
        for (size_t i = 0; i < 6; ++i)
        {
            EXPECT_EQ (manualA[i].s.phase, e.latticeA[i].phase) << "shifter " << i;
            EXPECT_EQ (manualB[i].s.phase, e.latticeB[i].phase) << "shifter " << i;
            EXPECT_EQ (manualA[i].s.writeIndex, e.latticeA[i].writeIndex) << "shifter " << i;
            EXPECT_EQ (manualB[i].s.writeIndex, e.latticeB[i].writeIndex) << "shifter " << i;
        }
    }
}

// The window polynomial in lanes gives the scalar sinPi's values bit for bit.
TEST (GrainLanes, SinPiInLanesMatchesTheScalarPolynomial)
{
    std::vector<float> xs { 0.0f, 1.0e-7f, 0.25f, 0.5f, 0.75f, 0.9999999f, 1.0f };
    for (int i = 0; i <= 4096; ++i)
        xs.push_back ((float) i / 4096.0f + 1.0e-5f * (float) (i % 7));

    for (size_t i = 0; i + 4 <= xs.size(); i += 4)
    {
        const Dulo::Quad x { xs[i], xs[i + 1], xs[i + 2], xs[i + 3] };
        const auto y = Dulo::sinPi (x);
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ (Dulo::sinPi (x[k]), y[k]) << "x " << x[k];
    }
}

TEST (Ensemble, LatticeStartsSilentAndPassesTheInputThroughItsDelays)
{
    struct Case
    {
        double sampleRate;
        bool useB;
    };
    const Case cases[] = { { 1000.0, false }, { 1000.0, true }, { 44100.0, false }, { 44100.0, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("sample rate " + std::to_string (c.sampleRate) + (c.useB ? " lattice B" : " lattice A"));
        Ensemble e;
        e.prepare (c.sampleRate);
        const float* phases = c.useB ? startPhasesB : startPhasesA;
        const double len = e.latticeA[0].grainLength;
        const size_t lattice = c.useB ? 1 : 0;

        // A step starting after preparation first reaches a stage's output
        // floor (D) samples later, D being the shortest delay among its
        // weighted taps; the stages add up.
        size_t firstSound = 0;
        for (size_t stage = 0; stage < 6; stage += 2)
        {
            double shortest = 1.0e9;
            for (size_t i = stage; i < stage + 2; ++i)
                for (double p : { (double) phases[i], otherTapPhase (phases[i]) })
                    if (p > 0.0)
                        shortest = std::min (shortest, p * len + 1.0);
            firstSound += (size_t) std::floor (shortest);
        }

        for (size_t n = 0; n < firstSound; ++n)
            ASSERT_EQ (0.0f, processSample (e, 1.0f, 1.0f, 1.0f)[lattice]) << "sample " << n;
        EXPECT_GT (processSample (e, 1.0f, 1.0f, 1.0f)[lattice], 0.0f);
    }
}

TEST (GrainShifter, ShiftedSineComesOutAtTheShiftedFrequency)
{
    struct Case
    {
        double sampleRate, frequency, ratio;
    };
    const Case cases[] = {
        { 48000.0, 1000.0, std::exp2 (1.0 / 12.0) },
        { 44100.0, 440.0, std::exp2 (1.0 / 12.0) },
        { 44100.0, 440.0, std::exp2 (-1.0 / 12.0) },
        { 44100.0, 1000.0, std::exp2 (0.1) },
        { 96000.0, 730.0, std::exp2 (-0.1) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("frequency " + std::to_string (c.frequency) + " ratio " + std::to_string (c.ratio));
        FourLanes s (c.sampleRate, 0.0f);
        const int grain = s.shifter().grainLength;
        const double windowCycle = grain / std::abs (1.0 - c.ratio);

        // Skip the filling, then measure over whole cycles of the windows.
        const auto begin = (size_t) grain + 2;
        const auto total = begin + (size_t) (4.0 * windowCycle);
        std::vector<float> out (total);
        for (size_t n = 0; n < total; ++n)
            out[n] = s.process ((float) std::sin (2.0 * pi * c.frequency * (double) n / c.sampleRate), (float) c.ratio);

        // Per cycle of the windows the shift should add frequency * grain /
        // rate cycles; the crossfaded output adds a whole number of them, so
        // the mean is off by up to half a cycle per window cycle (nothing
        // where the grain holds whole cycles: 1000 Hz at 48 and 44.1 kHz).
        const double windowRate = std::abs (1.0 - c.ratio) * c.sampleRate / grain;
        const double tolerance = 0.5 * windowRate + 0.05;
        EXPECT_NEAR (c.frequency * c.ratio, zeroCrossingFrequency (out, begin, c.sampleRate), tolerance);
    }
}

// The input may be either output buffer: processed in place, both lattices
// give the same samples bit for bit as with a separate input.
TEST (Ensemble, InputMaySharePlaceWithEitherOutput)
{
    const auto input = whiteNoise (3000, 13);
    const float ratioA = std::exp2 (0.08f);
    const float ratioB = std::exp2 (-0.3f);
    const int block = 100;

    Ensemble apart;
    apart.prepare (1000.0);
    std::vector<float> expectedA (input.size()), expectedB (input.size());
    for (size_t n = 0; n < input.size(); n += (size_t) block)
        apart.process (input.data() + n, expectedA.data() + n, expectedB.data() + n, block, ratioA, ratioB);

    for (const bool intoA : { true, false })
    {
        SCOPED_TRACE (intoA ? "input in outA" : "input in outB");
        Ensemble e;
        e.prepare (1000.0);
        std::vector<float> outA (input.size()), outB (input.size());
        (intoA ? outA : outB) = input;
        for (size_t n = 0; n < input.size(); n += (size_t) block)
        {
            const float* in = (intoA ? outA : outB).data() + n;
            e.process (in, outA.data() + n, outB.data() + n, block, ratioA, ratioB);
        }
        EXPECT_EQ (expectedA, outA);
        EXPECT_EQ (expectedB, outB);
    }
}

// Silence while any line is unsized: never prepared, or one line dropped.
TEST (Ensemble, OutputsSilenceUntilEveryLineIsSized)
{
    const auto input = whiteNoise (300, 9);
    for (int dropped = -2; dropped < 12; ++dropped)
    {
        SCOPED_TRACE ("dropped line " + std::to_string (dropped));
        Ensemble e;
        if (dropped >= -1)
            e.prepare (1000.0);
        if (dropped >= 0)
            (dropped < 6 ? e.latticeA : e.latticeB)[(size_t) (dropped % 6)].buffer.clear();

        Outputs out { std::vector<float> (input.size(), 1.0f), std::vector<float> (input.size(), 1.0f) };
        e.process (input.data(), out.a.data(), out.b.data(), (int) input.size(), 1.0f, 1.0f);
        const bool silent = std::all_of (out.a.begin(), out.a.end(), [] (float v) { return v == 0.0f; })
                            && std::all_of (out.b.begin(), out.b.end(), [] (float v) { return v == 0.0f; });
        EXPECT_EQ (dropped != -1, silent);
    }
}

TEST (Ensemble, ProcessingAndSameRatePreparationAllocateNothing)
{
    Ensemble e;
    e.prepare (44100.0);
    const auto input = whiteNoise (10000, 5);
    const float up = std::exp2 (0.1f);

    std::vector<float> outA (input.size()), outB (input.size());

    AllocationScope scope;
    e.process (input.data(), outA.data(), outB.data(), (int) input.size(), up, up);
    float sum = 0.0f;
    for (size_t n = 0; n < input.size(); ++n)
        sum += outA[n] + outB[n];
    e.prepare (44100.0);
    EXPECT_EQ (0u, scope.allocations());
    EXPECT_TRUE (std::isfinite (sum));
}
