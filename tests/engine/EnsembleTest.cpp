#include "SignalMeasure.h"
#include "engine/Ensemble.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using Dulo::Ensemble;
using Dulo::GrainShifter;
using Lattice = std::array<GrainShifter, 6>;

namespace
{
constexpr double pi = 3.14159265358979323846;

const float startPhasesA[] = { 0.0f, 0.13f, 0.26f, 0.39f, 0.52f, 0.65f };
const float startPhasesB[] = { 0.07f, 0.24f, 0.41f, 0.58f, 0.75f, 0.92f };


GrainShifter preparedShifter (double sampleRate, float startPhase)
{
    GrainShifter s;
    s.prepare (sampleRate, startPhase);
    return s;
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
    // Grain = 6 % of the rate truncated, at least 64; line = 2 grains + 4.
    const Case cases[] = {
        { 44100.0, 2646, 5296 },
        { 48000.0, 2880, 5764 },
        { 96000.0, 5760, 11524 },
        { 192000.0, 11520, 23044 },
        { 22050.0, 1323, 2650 },
        { 44116.0, 2646, 5296 },  // 2646.96 truncates
        { 1100.0, 66, 136 },
        { 1000.0, 64, 132 },      // 60: raised to the minimum
        { 8.0, 64, 132 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("sample rate " + std::to_string (c.sampleRate));
        GrainShifter s;
        s.writeIndex = 17;
        s.prepare (c.sampleRate, 0.25f);

        EXPECT_EQ (c.grain, s.grainLength);
        ASSERT_EQ ((size_t) c.size, s.buffer.size());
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
                EXPECT_EQ ((size_t) (2 * grain + 4), s->buffer.size());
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
        for (float x : input)
        {
            Ensemble::processLattice (used.latticeA, x, up, 1.0f / up);
            Ensemble::processLattice (used.latticeB, x, up, 1.0f / up);
        }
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
        for (size_t n = 0; n < 8000; ++n)
        {
            ASSERT_EQ (Ensemble::processLattice (fresh.latticeA, input[n], up, 1.0f / up),
                       Ensemble::processLattice (used.latticeA, input[n], up, 1.0f / up))
                << "sample " << n;
            ASSERT_EQ (Ensemble::processLattice (fresh.latticeB, input[n], up, 1.0f / up),
                       Ensemble::processLattice (used.latticeB, input[n], up, 1.0f / up))
                << "sample " << n;
        }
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
        { 1000.0, 0.0f }, { 1000.0, 0.13f }, { 1000.0, 0.5f }, { 1000.0, 0.77f },
        { 44100.0, 0.26f }, { 44100.0, 0.92f }, { 48000.0, 0.41f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("sample rate " + std::to_string (c.sampleRate) + " phase " + std::to_string (c.phase));
        auto s = preparedShifter (c.sampleRate, c.phase);
        const double len = s.grainLength;
        const size_t size = s.buffer.size();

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
        EXPECT_EQ (c.phase, s.phase);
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
        { 1000.0, std::exp2 (0.1) },    { 1000.0, std::exp2 (-0.1) },
        { 44100.0, std::exp2 (1.0 / 12.0) }, { 44100.0, std::exp2 (-1.0 / 12.0) },
        { 48000.0, std::exp2 (0.02) },  { 1000.0, 0.5 },
    };
    const float startPhase = 0.3f;
    const int fullTurns = 3;

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("sample rate " + std::to_string (c.sampleRate) + " ratio " + std::to_string (c.ratio));
        auto s = preparedShifter (c.sampleRate, startPhase);
        const double step = (1.0 - (double) (float) c.ratio) / s.grainLength;

        // Run until the phase has travelled half a turn past the last
        // expected wrap, so the count is unambiguous.
        const double distance = step < 0.0 ? fullTurns + 0.5 + startPhase : fullTurns + 0.5 + (1.0 - startPhase);
        const auto steps = (size_t) std::lround (distance / std::abs (step));

        int wraps = 0;
        for (size_t n = 0; n < steps; ++n)
        {
            const double before = s.phase;
            s.process (0.0f, (float) c.ratio);
            const double after = s.phase;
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
        auto s = preparedShifter (c.sampleRate, 0.6f);
        // The longest delay is grain + 1 samples, read with one more for the
        // interpolation.
        const int filled = s.grainLength + 2;
        for (int n = 0; n < filled; ++n)
            s.process (c.value, c.ratio);

        // Several grains, so both taps wrap while the output is checked.
        for (int n = 0; n < 20 * s.grainLength; ++n)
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
        for (int n = 0; n < 3 * (grain + 2); ++n)
        {
            Ensemble::processLattice (e.latticeA, c.value, c.up, down);
            Ensemble::processLattice (e.latticeB, c.value, c.up, down);
        }

        for (int n = 0; n < 20 * grain; ++n)
        {
            ASSERT_NEAR (c.value, Ensemble::processLattice (e.latticeA, c.value, c.up, down), 1.0e-5) << "sample " << n;
            ASSERT_NEAR (c.value, Ensemble::processLattice (e.latticeB, c.value, c.up, down), 1.0e-5) << "sample " << n;
        }
    }
}

TEST (Ensemble, LatticeIsThreeStagesOfRaisedAndLoweredPairs)
{
    Ensemble e;
    e.prepare (1000.0);
    Lattice manual = e.latticeA;
    const float up = std::exp2 (0.08f), down = 1.0f / up;

    for (float x : whiteNoise (2000, 11))
    {
        const float a = 0.5f * (manual[0].process (x, up) + manual[1].process (x, down));
        const float b = 0.5f * (manual[2].process (a, up) + manual[3].process (a, down));
        const float y = 0.5f * (manual[4].process (b, up) + manual[5].process (b, down));
        ASSERT_EQ (y, Ensemble::processLattice (e.latticeA, x, up, down));
    }
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ (manual[i].phase, e.latticeA[i].phase) << "shifter " << i;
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
        auto& lattice = c.useB ? e.latticeB : e.latticeA;
        const float* phases = c.useB ? startPhasesB : startPhasesA;
        const double len = lattice[0].grainLength;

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
            ASSERT_EQ (0.0f, Ensemble::processLattice (lattice, 1.0f, 1.0f, 1.0f)) << "sample " << n;
        EXPECT_GT (Ensemble::processLattice (lattice, 1.0f, 1.0f, 1.0f), 0.0f);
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
        auto s = preparedShifter (c.sampleRate, 0.0f);
        const double windowCycle = s.grainLength / std::abs (1.0 - c.ratio);

        // Skip the filling, then measure over whole cycles of the windows.
        const auto begin = (size_t) s.grainLength + 2;
        const auto total = begin + (size_t) (4.0 * windowCycle);
        std::vector<float> out (total);
        for (size_t n = 0; n < total; ++n)
            out[n] = s.process ((float) std::sin (2.0 * pi * c.frequency * (double) n / c.sampleRate), (float) c.ratio);

        // Per cycle of the windows the shift should add frequency * grain /
        // rate cycles; the crossfaded output adds a whole number of them, so
        // the mean is off by up to half a cycle per window cycle (nothing
        // where the grain holds whole cycles: 1000 Hz at 48 and 44.1 kHz).
        const double windowRate = std::abs (1.0 - c.ratio) * c.sampleRate / s.grainLength;
        const double tolerance = 0.5 * windowRate + 0.05;
        EXPECT_NEAR (c.frequency * c.ratio, zeroCrossingFrequency (out, begin, c.sampleRate), tolerance);
    }
}

TEST (Ensemble, ProcessingAndSameRatePreparationAllocateNothing)
{
    Ensemble e;
    e.prepare (44100.0);
    const auto input = whiteNoise (10000, 5);
    const float up = std::exp2 (0.1f);

    AllocationScope scope;
    float sum = 0.0f;
    for (float x : input)
        sum += Ensemble::processLattice (e.latticeA, x, up, 1.0f / up)
               + Ensemble::processLattice (e.latticeB, x, up, 1.0f / up);
    e.prepare (44100.0);
    EXPECT_EQ (0u, scope.allocations());
    EXPECT_TRUE (std::isfinite (sum));
}
