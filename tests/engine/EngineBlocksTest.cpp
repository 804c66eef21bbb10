#include "engine/Envelope.h"
#include "engine/Exp2.h"
#include "engine/Exp2Lanes.h"
#include "engine/Glide.h"
#include "engine/Phase.h"
#include "engine/Octet.h"
#include "engine/PinkNoise.h"
#include "engine/Pitch.h"
#include "engine/RandomFloats.h"
#include "engine/Sine.h"
#include "engine/Svf.h"
#include "engine/Tan.h"
#include "engine/Tanh.h"
#include "reference/Glide.h"
#include "reference/PinkNoise.h"
#include "reference/RandomFloats.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace Dulo;

namespace
{
constexpr double pi = 3.14159265358979323846;

// Ticks until the stage changes; returns the levels seen, the last one
// being the level of the sample that changed it.
std::vector<float> tickUntilStageChanges (Envelope& env, int limit = 1000000)
{
    std::vector<float> levels;
    const auto stage = env.stage;
    while (env.stage == stage && (int) levels.size() < limit)
        levels.push_back (env.tick());
    return levels;
}
} // namespace

TEST (Pitch, NotesAndFrequencies)
{
    const struct
    {
        int note;
        float pitch;
        double hz;
    } cases[] = {
        { 69, 5.0f, 440.0 },
        { 60, 4.25f, 261.6255653 },
        { 69 + 128, 5.0f, 440.0 }, // an arpeggiator note sounds as its key
        { 57, 4.0f, 220.0 },
        { 81, 6.0f, 880.0 },
        { 0, 5.0f - 69.0f / 12.0f, 8.1757989 },
        { 127, 5.0f + 58.0f / 12.0f, 12543.8539514 },
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (c.pitch, notePitch (c.note)) << c.note;
        EXPECT_NEAR (c.hz, pitchHz (notePitch (c.note)), c.hz * 1.0e-6) << c.note;
    }
}

TEST (EnvelopeLaws, TimeStepAndCoefficient)
{
    const struct
    {
        float x;
        double seconds;
    } times[] = {
        { 0.0f, 0.002 },
        { -3.0f, 0.002 },
        { std::numeric_limits<float>::quiet_NaN(), 0.002 },
        { 1.0f, 0.007 },
        { 5.0f, 0.627 },
        { 10.0f, 5.002 },
    };
    for (const auto& c : times)
        EXPECT_NEAR (c.seconds, envTime (c.x), 1.0e-6) << c.x;

    const struct
    {
        float seconds, sampleRate;
        double step;
    } steps[] = {
        { 0.002f, 48000.0f, 1.0 / 96.0 },
        { 1.0f, 44100.0f, 1.0 / 44100.0 },
        { 0.00001f, 48000.0f, 1.0 }, // shorter than a sample: one step
        { 0.0f, 44100.0f, 1.0 },
    };
    for (const auto& c : steps)
        EXPECT_NEAR (c.step, attackStepFor (c.seconds, c.sampleRate), c.step * 1.0e-5) << c.seconds;

    EXPECT_NEAR (std::exp (-1.0 / 480.0), coefFor (0.01f, 48000.0f), 1.0e-6);
    EXPECT_NEAR (std::exp (-1.0 / (0.0005 * 44100.0)), coefFor (0.0001f, 44100.0f), 1.0e-6);
    EXPECT_EQ (coefFor (0.0005f, 44100.0f), coefFor (0.0001f, 44100.0f)) << "time constants floor at 0.5 ms";
    EXPECT_EQ (coefFor (0.0005f, 44100.0f), coefFor (-1.0f, 44100.0f));

    EXPECT_EQ (0.35f, sustainLevelFor (3.5f));
    EXPECT_EQ (0.0f, sustainLevelFor (-2.0f));
    EXPECT_EQ (1.0f, sustainLevelFor (12.0f));
}

TEST (EnvelopeStages, AttackDecaySustainRelease)
{
    Envelope env;
    env.attackStep = 0.25f;
    env.decayCoef = 0.5f;
    env.releaseCoef = 0.5f;
    env.sustainLevel = 0.5f;
    env.stage = Envelope::attack;

    // Linear attack; the sample that completes it plays at 1.
    EXPECT_EQ ((std::vector<float> { 0.25f, 0.5f, 0.75f, 1.0f }), tickUntilStageChanges (env));
    EXPECT_EQ (Envelope::decay, env.stage);

    // 0.5 + 0.5 * 0.5^n comes within 0.0005 of 0.5 at n = 10 (0.5^10 < 0.001).
    auto decay = tickUntilStageChanges (env);
    EXPECT_EQ (10u, decay.size());
    EXPECT_EQ (0.5f, decay.back());
    EXPECT_EQ (Envelope::sustain, env.stage);

    // Sustain reads the level afresh every sample.
    env.sustainLevel = 0.8f;
    EXPECT_EQ (0.8f, env.tick());
    EXPECT_EQ (Envelope::sustain, env.stage);

    // 0.8 * 0.5^n falls below 0.0002 at n = 12; that sample plays at 0.
    env.noteOff();
    EXPECT_EQ (Envelope::release, env.stage);
    auto release = tickUntilStageChanges (env);
    EXPECT_EQ (12u, release.size());
    EXPECT_EQ (0.0f, release.back());
    EXPECT_GT (release[release.size() - 2], 0.0002f);
    EXPECT_EQ (Envelope::idle, env.stage);
    EXPECT_EQ (0.0f, env.tick());
}

TEST (EnvelopeStages, EndConditions)
{
    {
        // An attack step of 1 completes on the first sample.
        Envelope env;
        env.stage = Envelope::attack;
        EXPECT_EQ (1.0f, env.tick());
        EXPECT_EQ (Envelope::decay, env.stage);
    }
    {
        // A zero sustain ends the envelope at the end of its decay:
        // 0.5^n < 0.0005 first at n = 11.
        Envelope env;
        env.stage = Envelope::decay;
        env.level = 1.0f;
        env.decayCoef = 0.5f;
        env.sustainLevel = 0.0f;
        EXPECT_EQ (11u, tickUntilStageChanges (env).size());
        EXPECT_EQ (Envelope::idle, env.stage);
        EXPECT_EQ (0.0f, env.level);
    }
    {
        // Note-off: idle stays idle; an attack releases from where it is;
        // a running release goes on untouched.
        Envelope env;
        env.noteOff();
        EXPECT_EQ (Envelope::idle, env.stage);

        env.stage = Envelope::attack;
        env.attackStep = 0.1f;
        env.releaseCoef = 0.5f;
        env.tick();
        env.tick();
        env.noteOff();
        EXPECT_EQ (Envelope::release, env.stage);
        EXPECT_FLOAT_EQ (0.2f, env.level);
        EXPECT_FLOAT_EQ (0.1f, env.tick());
        env.noteOff();
        EXPECT_EQ (Envelope::release, env.stage);
        EXPECT_FLOAT_EQ (0.05f, env.tick());
    }
}

// A stretch of ticks gives the single ticks' levels and state, and counts
// the ticks up to the first after which the envelope is idle.
TEST (EnvelopeStages, StretchOfTicksMatchesSingleTicks)
{
    const struct
    {
        const char* name;
        Envelope::Stage stage;
        float level, sustainLevel;
    } starts[] = {
        { "attack into decay and sustain", Envelope::attack, 0.0f, 0.5f },
        { "attack, decay to zero sustain", Envelope::attack, 0.0f, 0.0f },
        { "decay near a zero sustain", Envelope::decay, 0.004f, 0.0f },
        { "sustain", Envelope::sustain, 0.3f, 0.7f },
        { "release", Envelope::release, 0.5f, 0.5f },
        { "release about to end", Envelope::release, 0.00021f, 0.5f },
        { "idle", Envelope::idle, 0.0f, 0.5f },
        { "idle at a held level", Envelope::idle, 0.25f, 0.5f },
    };

    for (const auto& s : starts)
    {
        for (const int length : { 0, 1, 2, 5, 16, 40 })
        {
            SCOPED_TRACE (std::string (s.name) + ", " + std::to_string (length) + " ticks");
            Envelope single;
            single.stage = s.stage;
            single.level = s.level;
            single.sustainLevel = s.sustainLevel;
            single.attackStep = 0.3f;
            single.decayCoef = 0.5f;
            single.releaseCoef = 0.5f;
            Envelope stretch = single;

            std::vector<float> expected;
            int untilIdle = length;
            for (int n = 0; n < length; ++n)
            {
                expected.push_back (single.tick());
                if (single.stage == Envelope::idle && untilIdle == length)
                    untilIdle = n + 1;
            }

            std::vector<float> levels ((size_t) length + 1, -1.0f);
            EXPECT_EQ (untilIdle, stretch.tick (levels.data(), length));
            EXPECT_EQ (-1.0f, levels.back()) << "writes no further than asked";
            levels.pop_back();
            EXPECT_EQ (expected, levels);
            EXPECT_EQ (single.stage, stretch.stage);
            EXPECT_EQ (single.level, stretch.level);
        }
    }
}

TEST (SvfFilter, CoefficientsFollowTheClampedCutoff)
{
    const struct
    {
        float cutoff, sampleRate;
        double tunedHz;
    } cases[] = {
        { 1000.0f, 48000.0f, 1000.0 },
        { 5.0f, 44100.0f, 10.0 }, // below 10 Hz: 10 Hz
        { -300.0f, 44100.0f, 10.0 },
        { 30000.0f, 44100.0f, 19845.0 }, // above 0.45 sr: 0.45 sr
        { 20000.0f, 44100.0f, 19845.0 },
    };
    for (const auto& c : cases)
    {
        Svf f;
        f.setCutoff (c.cutoff, 0.5f, c.sampleRate);
        const double g = std::tan (pi * c.tunedHz / c.sampleRate);
        const double a1 = 1.0 / (1.0 + g * (g + 0.5));
        EXPECT_NEAR (g, f.g, g * 2.0e-6) << c.cutoff;
        EXPECT_EQ (0.5f, f.k);
        EXPECT_NEAR (a1, f.a1, 1.0e-6) << c.cutoff;
        EXPECT_NEAR (g * a1, f.a2, 1.0e-6) << c.cutoff;
        EXPECT_NEAR (g * g * a1, f.a3, 1.0e-6) << c.cutoff;
    }
}

TEST (SvfFilter, NormalisedBandPassHasUnityGainAtTheCutoff)
{
    const struct
    {
        float cutoff, k, sampleRate;
    } cases[] = {
        { 1000.0f, 0.030395135f, 48000.0f }, // the noise band-pass's Q of 32.9
        { 1000.0f, 1.0f, 48000.0f },
        { 100.0f, 0.5f, 44100.0f },
        { 6000.0f, 1.4f, 96000.0f },
    };
    for (const auto& c : cases)
    {
        Svf f;
        f.setCutoff (c.cutoff, c.k, c.sampleRate);
        const int settle = (int) c.sampleRate * 2;
        const int measure = (int) c.sampleRate / 10;
        float peak = 0.0f;
        for (int n = 0; n < settle + measure; ++n)
        {
            f.process ((float) std::sin (2.0 * pi * c.cutoff * n / c.sampleRate));
            if (n >= settle)
                peak = std::max (peak, std::abs (f.normalisedBand()));
        }
        EXPECT_NEAR (1.0f, peak, 0.01f) << c.cutoff << " Hz, k " << c.k;
    }
}

TEST (SvfFilter, CopiedTuningFiltersLikeItsOwnAndKeepsTheState)
{
    Svf source, tuned, copied;
    source.setCutoff (1234.0f, 0.3f, 48000.0f);
    tuned.setCutoff (1234.0f, 0.3f, 48000.0f);
    copied.setCutoff (80.0f, 1.4f, 48000.0f);
    for (int n = 0; n < 50; ++n)
    {
        const float x = std::sin (0.05f * (float) n);
        tuned.process (x);
        copied.process (x);
    }

    const Svf before = copied;
    copied.copyTuning (source);
    // clang-format off
    for (const auto& [now, was] : { std::pair { copied.ic1eq, before.ic1eq }, { copied.ic2eq, before.ic2eq },
                                    { copied.low, before.low }, { copied.band, before.band }, { copied.high, before.high } })
        EXPECT_EQ (was, now);
    // clang-format on

    // From the same state, the copy and a filter tuned by setCutoff agree
    // sample for sample.
    tuned.ic1eq = copied.ic1eq;
    tuned.ic2eq = copied.ic2eq;
    for (int n = 0; n < 200; ++n)
    {
        const float x = std::cos (0.3f * (float) n);
        tuned.process (x);
        copied.process (x);
        ASSERT_EQ (tuned.low, copied.low) << "sample " << n;
        ASSERT_EQ (tuned.band, copied.band) << "sample " << n;
        ASSERT_EQ (tuned.high, copied.high) << "sample " << n;
    }
}

TEST (SvfFilter, LowPassesAndHighPassesDcAndResetKeepsTheTuning)
{
    Svf f;
    f.setCutoff (500.0f, 0.7f, 44100.0f);
    for (int n = 0; n < 44100; ++n)
        f.process (0.8f);
    EXPECT_NEAR (0.8f, f.low, 1.0e-4f);
    EXPECT_NEAR (0.0f, f.high, 1.0e-4f);
    EXPECT_NEAR (0.0f, f.band, 1.0e-4f);

    const Svf tuned = f;
    f.reset();
    for (const float state : { f.ic1eq, f.ic2eq, f.low, f.band, f.high })
        EXPECT_EQ (0.0f, state);
    // clang-format off
    for (const auto& [now, before] : { std::pair { f.g, tuned.g }, { f.k, tuned.k }, { f.a1, tuned.a1 },
                                       { f.a2, tuned.a2 }, { f.a3, tuned.a3 } })
        EXPECT_EQ (before, now);
    // clang-format on
}

TEST (GlideLaw, StartAndStep)
{
    const struct
    {
        float notePitch, glideFrom, portamento, start;
    } starts[] = {
        { 4.0f, -100.0f, 5.0f, 4.0f }, // no previous note
        { 4.0f, -50.0f, 5.0f, 4.0f },  // -50 itself means no source
        { 4.0f, -49.5f, 5.0f, -49.5f },
        { 4.0f, 3.0f, 0.0f, 4.0f }, // no glide
        { 4.0f, 3.0f, 5.0f, 3.0f },
    };
    for (const auto& c : starts)
        EXPECT_EQ (c.start, glideStart (c.notePitch, c.glideFrom, c.portamento)) << c.glideFrom << ", " << c.portamento;

    const struct
    {
        float portamento, sampleRate;
        double factor; // of the remaining distance per control period
    } steps[] = {
        { 0.0f, 48000.0f, 0.0 },
        { -2.0f, 48000.0f, 0.0 },
        { 10.0f, 48000.0f, std::exp (-16.0 / 48000.0) },          // tau 1 s
        { 1.0f, 44100.0f, std::exp (-16.0 / (0.01 * 44100.0)) },  // tau 10 ms
        { 0.1f, 48000.0f, std::exp (-16.0 / (0.001 * 48000.0)) }, // floored at 1 ms
    };
    for (const auto& c : steps)
        EXPECT_NEAR (6.0 - 1.0 * c.factor, Reference::glideStep (5.0f, 6.0f, c.portamento, c.sampleRate), 2.0e-6) << c.portamento;
}

TEST (PhaseStep, IncrementsKeepTheirFractionAndNonFiniteOnesStop)
{
    const float belowOne = std::nextafter (1.0f, 0.0f);
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float increment;
        float expected;
    } cases[] = {
        { 0.0f, 0.0f },
        { 0.25f, 0.25f },
        { belowOne, belowOne },
        { 1.0f, 0.0f },
        { 1.25f, 0.25f },
        { 3.5f, 0.5f },
        { -0.25f, 0.75f },
        { -2.0f, 0.0f },
        { inf, 0.0f },
        { -inf, 0.0f },
        { std::nanf (""), 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.expected, wrappedIncrement (c.increment)) << c.increment;

    float phase = 0.75f;
    advancePhase (phase, 0.5f);
    EXPECT_FLOAT_EQ (0.25f, phase);
    advancePhase (phase, 0.5f);
    EXPECT_FLOAT_EQ (0.75f, phase);
}

// The polynomial sine and the expm1-free tanh stay as close to the exact
// functions as the library's single-precision versions.
TEST (FastFunctions, SineAndTanhMatchTheExactFunctions)
{
    double sineError = 0.0;
    for (int n = 0; n <= 100000; ++n)
    {
        const float x = (float) n / 100000.0f;
        sineError = std::max (sineError, std::abs ((double) sinPi (x) - std::sin (pi * (double) x)));
    }
    EXPECT_LT (sineError, 3.0e-7);
    EXPECT_NEAR (0.0f, sinPi (0.0f), 1.0e-7f);
    EXPECT_NEAR (1.0f, sinPi (0.5f), 1.0e-7f);
    EXPECT_NEAR (0.0f, sinPi (1.0f), 1.0e-7f);

    // sinTwoPi against the sine of its float angle, and of the exact angle,
    // which that angle's rounding moves by up to 4e-7 near a whole cycle.
    double angleError = 0.0;
    double cycleError = 0.0;
    for (int n = 0; n < 200000; ++n)
    {
        const float phase = (float) n / 200000.0f;
        const double angle = (double) (6.2831855f * phase);
        angleError = std::max (angleError, std::abs ((double) sinTwoPi (phase) - std::sin (angle)));
        cycleError = std::max (cycleError, std::abs ((double) sinTwoPi (phase) - std::sin (2.0 * pi * (double) phase)));
    }
    EXPECT_LT (angleError, 1.5e-7);
    EXPECT_LT (cycleError, 6.0e-7);

    // Quarter points, both sides of the half-cycle seam and the last float below 1.
    const float phases[] = { 0.0f, 0.25f, 0.5f, 0.75f, 0.49999997f, 0.50000006f, 1.0e-6f, 0.1f, 0.6f, 0.99999994f };
    for (const float phase : phases)
        EXPECT_NEAR (std::sin ((double) (6.2831855f * phase)), (double) sinTwoPi (phase), 1.5e-7) << phase;

    double tanhError = 0.0;
    for (int n = -200000; n <= 200000; ++n)
    {
        const float x = (float) n / 10000.0f;
        const float y = tanhFast (x);
        ASSERT_EQ (-y, tanhFast (-x)) << "odd at " << x;
        tanhError = std::max (tanhError, std::abs ((double) y - std::tanh ((double) x)));
    }
    EXPECT_LT (tanhError, 2.0e-7);

    // Either side of the switch from the series to the exponential form,
    // within a few units in the last place (7.5e-9 there).
    const float edge = 0.0625f;
    EXPECT_NEAR (std::tanh ((double) edge), tanhFast (edge), 2.5e-8);
    EXPECT_NEAR (std::tanh ((double) std::nextafter (edge, 0.0f)), tanhFast (std::nextafter (edge, 0.0f)), 2.5e-8);
    EXPECT_EQ (1.0e-20f, tanhFast (1.0e-20f));

    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ (1.0f, tanhFast (inf));
    EXPECT_EQ (-1.0f, tanhFast (-inf));
    EXPECT_TRUE (std::isnan (tanhFast (std::nanf (""))));
}

// tanFast over the arguments the filters use (10 Hz at 192 kHz up to
// 0.45 sr) and past them to just below pi/2: the error in units in the last
// place against the double tan, both sides of the pi/4 reflection.
TEST (FastFunctions, TanIsCorrectlyRoundedOverTheFilterRange)
{
    const auto ulpError = [] (float x) {
        const double exact = std::tan ((double) x);
        const float rounded = (float) exact;
        const double ulp = (double) std::nextafter (rounded, 2.0f * rounded) - (double) rounded;
        return std::abs ((double) tanFast (x) - exact) / ulp;
    };

    double worst = 0.0;
    float worstAt = 0.0f;
    const float low = 31.415928f / 192000.0f;
    const float high = 1.5707962f;
    const int steps = 400000;
    for (int n = 0; n <= steps; ++n)
    {
        const float x = low * std::pow (high / low, (float) n / (float) steps);
        const double e = ulpError (x);
        ASSERT_EQ (-tanFast (x), tanFast (-x)) << "odd at " << x;
        if (e > worst)
        {
            worst = e;
            worstAt = x;
        }
    }

    const float quarterPi = 0.78539819f;
    const float edges[] = { low, 31.415928f / 44100.0f, 3.1415927f * 0.45f, high,
                            std::nextafter (quarterPi, 0.0f), quarterPi, std::nextafter (quarterPi, 1.0f) };
    for (const float x : edges)
        EXPECT_LE (ulpError (x), 0.5001) << x;

    RecordProperty ("maxUlp", std::to_string (worst));
    EXPECT_LE (worst, 0.5001) << "at " << worstAt;
    EXPECT_EQ (0.0f, tanFast (0.0f));
    EXPECT_FLOAT_EQ (1.0f, tanFast (quarterPi));
}

// exp2Double against the double exp2 (relative error) and, rounded to float,
// against the library's exp2f, over pitches far past the audible range and
// either side of the 1/64 steps where the table entry changes; pitchHz and
// tanhFast built on it.
TEST (FastFunctions, Exp2MatchesTheLibrary)
{
    double worst = 0.0;
    for (int n = -400000; n <= 400000; ++n)
    {
        const float x = (float) n / 20000.0f;
        const double y = exp2Double ((double) x);
        worst = std::max (worst, std::abs (y / std::exp2 ((double) x) - 1.0));
        ASSERT_EQ (std::exp2 (x), (float) y) << x;
    }
    EXPECT_LT (worst, 1.0e-10);

    for (int k = -1280; k <= 1280; ++k)
    {
        const float step = (float) k / 64.0f;
        for (const float x : { std::nextafter (step, -100.0f), step, std::nextafter (step, 100.0f) })
            ASSERT_EQ (std::exp2 (x), (float) exp2Double ((double) x)) << x;
    }
    EXPECT_EQ (1.0, exp2Double (0.0));
    EXPECT_EQ (0x1.0p-900, exp2Double (-900.0));
    EXPECT_EQ (0x1.0p900, exp2Double (900.0));
    EXPECT_TRUE (std::isnan (exp2Double (std::nan (""))));

    for (const float pitch : { -4.0f, 0.0f, 4.25f, 5.0f, 5.0f + 1.0f / 1200.0f, 9.8f, 14.0f })
        EXPECT_EQ (std::exp2 (pitch - 5.0f) * 440.0f, pitchHz (pitch)) << pitch;

    // Past 2|x| = 100 the exponential is held there: the result is already 1.
    for (const float x : { 10.0f, 49.0f, 50.0f, 51.0f, 1.0e30f })
    {
        EXPECT_EQ (1.0f, tanhFast (x)) << x;
        EXPECT_EQ (-1.0f, tanhFast (-x)) << x;
    }
}

// The two- and four-lane forms equal exp2Double bit for bit in every lane,
// each lane on its own argument: over a sweep past the audible range, either
// side of the 1/64 steps where the table entry changes, at the range's ends
// and for NaN.
TEST (FastFunctions, Exp2LanesEqualTheScalarExp2)
{
    std::vector<double> xs { 0.0, -0.0, -900.0, 900.0, 999.0, -999.0 };
    for (int k = -1280; k <= 1280; ++k)
    {
        const double step = (double) k / 64.0;
        xs.insert (xs.end(), { std::nextafter (step, -100.0), step, std::nextafter (step, 100.0) });
    }
    for (int n = -40000; n <= 40000; ++n)
        xs.push_back ((double) n * 0.00317);

    for (size_t i = 0; i + 1 < xs.size(); ++i)
    {
        const DoublePair x { xs[i], xs[(i * 7919) % xs.size()] };
        const DoublePair y = exp2DoublePair (x);
        for (int lane = 0; lane < 2; ++lane)
            ASSERT_EQ (exp2Double (x[lane]), y[lane]) << x[lane] << " in lane " << lane;
    }
    for (size_t i = 0; i + 3 < xs.size(); ++i)
    {
        const DoubleQuad x { xs[i], xs[(i * 7919) % xs.size()], xs[i + 3], xs[(i * 104729) % xs.size()] };
        const DoubleQuad y = exp2DoubleQuad (x);
        for (int lane = 0; lane < 4; ++lane)
            ASSERT_EQ (exp2Double (x[lane]), y[lane]) << x[lane] << " in lane " << lane << " of four";
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const DoublePair y = exp2DoublePair (DoublePair { nan, 1.5 });
    EXPECT_TRUE (std::isnan (y[0]));
    EXPECT_EQ (exp2Double (1.5), y[1]);
    const DoubleQuad y4 = exp2DoubleQuad (DoubleQuad { 1.5, nan, -2.25, 7.0 });
    EXPECT_TRUE (std::isnan (y4[1]));
    for (const int lane : { 0, 2, 3 })
        EXPECT_EQ (exp2Double (DoubleQuad { 1.5, nan, -2.25, 7.0 }[lane]), y4[lane]) << lane;
}

// The inline draws follow juce::Random from the same seed, single and in
// pairs, including a seed whose next value is held below 1.
TEST (RandomFloatsDraws, FollowJuceRandomSingleAndInPairs)
{
    // The seed before `after` under the generator's step: the multiplier's
    // inverse mod 2^64 by Newton's iteration.
    auto seedBefore = [] (uint64_t after) {
        uint64_t inverse = RandomFloats::multiplier;
        for (int k = 0; k < 6; ++k)
            inverse *= 2 - RandomFloats::multiplier * inverse;
        return ((after - RandomFloats::increment) * inverse) & RandomFloats::mask;
    };
    const auto topSeed = (juce::int64) seedBefore (RandomFloats::mask);
    ASSERT_EQ (1.0f - std::numeric_limits<float>::epsilon(), juce::Random (topSeed).nextFloat());

    for (const juce::int64 seed : { (juce::int64) 0, (juce::int64) 1, (juce::int64) 12345, (juce::int64) -1,
                                    (juce::int64) 0x7fffffffffffffff, (juce::int64) 0x123456789abcLL, topSeed })
    {
        juce::Random single (seed);
        RandomFloats mine { (uint64_t) seed };
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (single.nextFloat(), Reference::nextFloat (mine)) << seed << " draw " << i;
        EXPECT_EQ (single.getSeed(), (juce::int64) mine.seed);

        juce::Random paired (seed);
        RandomFloats pairs { (uint64_t) seed };
        for (int i = 0; i < 1000; i += 2)
        {
            float first, second;
            pairs.nextPair (first, second);
            ASSERT_EQ (paired.nextFloat(), first) << seed << " draw " << i;
            ASSERT_EQ (paired.nextFloat(), second) << seed << " draw " << i + 1;
        }
        EXPECT_EQ (paired.getSeed(), (juce::int64) pairs.seed);

        // Runs of every length mod 4 (in draws), the seed carried between them.
        juce::Random filled (seed);
        RandomFloats fills { (uint64_t) seed };
        for (const int count : { 2, 8, 6, 130, 4, 10, 0, 840 })
        {
            std::vector<float> values ((size_t) count);
            fills.fill (values.data(), count);
            for (int i = 0; i < count; ++i)
                ASSERT_EQ (filled.nextFloat(), values[(size_t) i]) << seed << " run of " << count << " draw " << i;
            ASSERT_EQ (filled.getSeed(), (juce::int64) fills.seed) << seed << " run of " << count;
        }
    }
}

// A seed's value as lanes equals the single one where the conversion rounds:
// either side of the halves' seam, at ties to even and away, the top value
// held below 1, and the extremes; each set of bits in every lane.
TEST (RandomFloatsDraws, LaneValuesEqualSingleValues)
{
    const uint32_t bits[] = { 0u, 1u, 0xffffu, 0x10000u, 0x10001u, 0xffffffu,
                              0x1000001u, 0x1000002u, 0x1000003u, 0x2000002u, 0x2000006u, 0x7fffffffu,
                              0x80000000u, 0x80000080u, 0x80000180u, 0xffffff7fu, 0xffffff80u, 0xffffff81u,
                              0xfffffffeu, 0xffffffffu, 0x12345678u, 0xfedcba98u };
    const auto valueOf = [] (uint32_t b) { return RandomFloats::valueOf ((uint64_t) b << 16); };
    for (size_t i = 0; i < std::size (bits); ++i)
    {
        const QuadBits lanes { bits[i], bits[(i + 5) % std::size (bits)], bits[(i + 11) % std::size (bits)],
                               bits[(i + 17) % std::size (bits)] };
        const Quad values = RandomFloats::valuesOf (lanes);
        for (int lane = 0; lane < 4; ++lane)
            ASSERT_EQ (valueOf (lanes[lane]), values[lane]) << std::hex << lanes[lane];
    }
    EXPECT_EQ (1.0f - std::numeric_limits<float>::epsilon(), valueOf (0xffffffffu));
    EXPECT_EQ (1.0f - std::numeric_limits<float>::epsilon(), valueOf (0xffffff80u));
    EXPECT_EQ (std::nextafter (1.0f, 0.0f), valueOf (0xffffff7fu));
}

// The four- and eight-lane sines equal the scalar one bit for bit in every
// lane, with different phases in each lane: at the edges of the reduction's
// ranges, either side of them, and over a sweep of the cycle.
TEST (FastFunctions, SineLanesEqualTheScalarSine)
{
    std::vector<float> phases;
    for (const float edge : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.5707964f / 6.2831855f, 4.712389f / 6.2831855f })
    {
        float up = edge;
        float down = edge;
        for (int k = 0; k < 4; ++k)
        {
            phases.push_back (up);
            phases.push_back (down);
            up = std::nextafter (up, 2.0f);
            down = std::nextafter (down, -1.0f);
        }
    }
    for (int k = 0; k < 4099; ++k)
        phases.push_back ((float) k / 4099.0f);
    phases.erase (std::remove_if (phases.begin(), phases.end(), [] (float x) { return x < 0.0f || x >= 1.0f; }),
                  phases.end());

    for (size_t i = 0; i + 7 < phases.size(); ++i)
    {
        const Quad x { phases[i], phases[i + 3], phases[i + 1], phases[i + 2] };
        const Quad y = sinTwoPi (x);
        for (int lane = 0; lane < 4; ++lane)
            ASSERT_EQ (sinTwoPi (x[lane]), y[lane]) << x[lane] << " in lane " << lane;

        const Octet x8 { phases[i + 7], phases[i], phases[i + 5], phases[i + 2],
                         phases[i + 4], phases[i + 1], phases[i + 6], phases[i + 3] };
        const Octet y8 = sinTwoPi (x8);
        for (int lane = 0; lane < 8; ++lane)
            ASSERT_EQ (sinTwoPi (x8[lane]), y8[lane]) << x8[lane] << " in lane " << lane << " of eight";
    }
}

// Two filters as lanes give each scalar filter's outputs and states bit for
// bit, from different states and on different inputs, a sample at a time
// and two at a time in turns of varying lengths.
TEST (PinkNoiseLanes, EqualTwoScalarFilters)
{
    PinkNoiseFilter a { 0.1f, -0.2f, 0.3f, -0.05f, 0.02f, 0.01f, -0.03f };
    PinkNoiseFilter b;
    PinkNoisePair pair (a, b);
    juce::Random random (3);
    int sample = 0;
    const auto nextWhites = [&random, &sample] {
        const float whiteA = 2.0f * random.nextFloat() - 1.0f;
        const float whiteB = sample++ % 7 == 0 ? 0.0f : 2.0f * random.nextFloat() - 1.0f;
        return std::pair { whiteA, whiteB };
    };
    for (int turn = 0; sample < 5000; ++turn)
    {
        for (int k = 0; k < turn % 3; ++k)
        {
            const auto [whiteA, whiteB] = nextWhites();
            const auto pink = pair.process (Quad { whiteA, whiteB, whiteA, whiteB });
            ASSERT_EQ (Reference::pinkNoise (a, whiteA), pink[0]) << sample;
            ASSERT_EQ (Reference::pinkNoise (b, whiteB), pink[1]) << sample;
        }
        for (int k = 0; k < turn % 4; ++k)
        {
            const auto [earlyA, earlyB] = nextWhites();
            const auto [lateA, lateB] = nextWhites();
            const auto pink = pair.processTwo (Quad { earlyA, earlyB, lateA, lateB });
            ASSERT_EQ (Reference::pinkNoise (a, earlyA), pink[0]) << sample;
            ASSERT_EQ (Reference::pinkNoise (b, earlyB), pink[1]) << sample;
            ASSERT_EQ (Reference::pinkNoise (a, lateA), pink[2]) << sample;
            ASSERT_EQ (Reference::pinkNoise (b, lateB), pink[3]) << sample;
        }
    }

    PinkNoiseFilter storedA, storedB;
    pair.store (storedA, storedB);
    for (const auto& [scalar, stored] : { std::pair { a, storedA }, std::pair { b, storedB } })
    {
        const float expected[] = { scalar.b0, scalar.b1, scalar.b2, scalar.b3, scalar.b4, scalar.b5, scalar.b6 };
        const float actual[] = { stored.b0, stored.b1, stored.b2, stored.b3, stored.b4, stored.b5, stored.b6 };
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ (expected[k], actual[k]) << k;
    }
}

// tanh on four and on eight lanes equals tanhFast bit for bit in every
// lane, with small and large magnitudes mixed in one register: either side
// of the series' edge, where the exponential is held, at the infinities,
// and over a sweep; NaN stays NaN.
TEST (FastFunctions, TanhLanesEqualTheScalarTanh)
{
    std::vector<float> xs { 0.0f, -0.0f, 1.0e-30f, 0.0625f, 50.0f, 51.0f, 1.0e30f,
                            std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min() };
    for (const float edge : { 0.0625f, 50.0f })
    {
        xs.push_back (std::nextafter (edge, 0.0f));
        xs.push_back (std::nextafter (edge, 100.0f));
    }
    for (int k = -20000; k <= 20000; ++k)
        xs.push_back ((float) k * 0.00137f);
    const size_t count = xs.size();
    for (size_t i = 0; i < count; ++i)
        xs.push_back (-xs[i]);

    for (size_t i = 0; i + 5 < xs.size(); ++i)
    {
        const Quad x { xs[i], xs[i + 5], xs[i + 1], xs[(i * 7919) % xs.size()] };
        const Quad y = tanhFastQuad (x);
        for (int lane = 0; lane < 4; ++lane)
            ASSERT_EQ (tanhFast (x[lane]), y[lane]) << x[lane] << " in lane " << lane;
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Quad y = tanhFastQuad (Quad { nan, 0.01f, 3.0f, -nan });
    EXPECT_TRUE (std::isnan (y[0]) && std::isnan (y[3]));
    EXPECT_EQ (tanhFast (0.01f), y[1]);
    EXPECT_EQ (tanhFast (3.0f), y[2]);

    // Eight lanes likewise, and eight small magnitudes (the series alone).
    for (size_t i = 0; i + 7 < xs.size(); ++i)
    {
        const Octet x { xs[i], xs[i + 7], xs[i + 1], xs[(i * 7919) % xs.size()], xs[i + 3], xs[(i * 31) % xs.size()],
                        xs[i + 2], xs[i + 5] };
        const Octet y8 = tanhFastOctet (x);
        for (int lane = 0; lane < 8; ++lane)
            ASSERT_EQ (tanhFast (x[lane]), y8[lane]) << x[lane] << " in lane " << lane << " of eight";
    }
    const Octet small { 0.01f, -0.02f, 0.0f, -0.0f, 0.06f, -0.0624f, 1.0e-30f, 0.03f };
    const Octet ySmall = tanhFastOctet (small);
    for (int lane = 0; lane < 8; ++lane)
        EXPECT_EQ (tanhFast (small[lane]), ySmall[lane]) << small[lane];
    const Octet y8 = tanhFastOctet (Octet { 3.0f, nan, 0.01f, -nan, -3.0f, 0.5f, nan, 60.0f });
    EXPECT_TRUE (std::isnan (y8[1]) && std::isnan (y8[3]) && std::isnan (y8[6]));
    for (const int lane : { 0, 2, 4, 5, 7 })
        EXPECT_EQ (tanhFast (Octet { 3.0f, nan, 0.01f, -nan, -3.0f, 0.5f, nan, 60.0f }[lane]), y8[lane]) << lane;
}
