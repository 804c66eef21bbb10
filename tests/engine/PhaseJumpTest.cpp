#include "engine/Phase.h"
#include "engine/PhaseJump.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using Dulo::PhaseJump::bitsOf;

float stepByStep (float phase, float step, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        phase = Dulo::PhaseJump::wrapStep (phase, step);
    return phase;
}

void expectSameAsSteps (float phase, float step, int64_t count)
{
    const float expected = stepByStep (phase, step, count);
    const float jumped = Dulo::PhaseJump::advance (phase, step, count);
    ASSERT_EQ (bitsOf (expected), bitsOf (jumped)) << "phase " << phase << " step " << step << " count " << count
                                                   << ": expected " << expected << ", got " << jumped;
}
} // namespace

TEST (PhaseJump, WrapStepIsTheOscillatorsStep)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (int i = 0; i < 10000; ++i)
    {
        float phase = unit (rng);
        const float step = unit (rng) * unit (rng);
        const float jumped = Dulo::PhaseJump::wrapStep (phase, step);
        Dulo::advancePhase (phase, step);
        ASSERT_EQ (bitsOf (phase), bitsOf (jumped));
    }
}

// Steps of LFOs, oscillators and grain shifters of both signs, ties (a step
// of an odd number of half units of some binade, whose runs go from even bit
// patterns only), steps too small to move the phase from some binade up,
// and steps near a whole cycle.
TEST (PhaseJump, EqualsSingleStepsBitForBit)
{
    struct Case
    {
        float phase;
        float step;
        int64_t count;
    };
    // clang-format off
    const Case cases[] {
        { 0.0f,        5.0f / 48000.0f,     480000 },
        { 0.37f,       0.1f / 48000.0f,     2000000 },
        { 0.25f,       1.5f * 0x1p-25f,     100000 },  // a tie in [0.25, 0.5)
        { 0.5f,        3.0f * 0x1p-25f,     100000 },  // a tie in [0.5, 1)
        { 0.9f,        0x1p-26f,            100000 },  // stuck from 0.5 up
        { 0.1f,        0x1p-30f,            1000000 }, // crawls, then sticks
        { 0.3f,        -0.0011574074f,      200000 },  // a grain shifter raising the pitch
        { 0.62f,       0.00077160494f,      200000 },  // one lowering it
        { 0.2f,        383.0f / 48000.0f,   1000000 }, // an audio-rate modulation phase
        { 0.6f,        370.0f / 48000.0f,   1000000 }, // one that ties in [0.125, 0.25)
        { 0.7f,        -370.0f / 48000.0f,  1000000 }, // the same going down
        { 0.7f,        -0.031f,             1000000 }, // runs in the top binades only, going down
        { 0.0001f,     -0x1p-40f,           100000 },
        { 0.999f,      0.99999994f,         100000 },
        { 0.5f,        0.45f,               100000 },
        { 0.99999976f, 1.6f * 0x1p-24f,     100000 },  // rounds onto 1, which wraps
        { 0.0f,        0.0f,                1000 },
    };
    // clang-format on
    for (const auto& c : cases)
        expectSameAsSteps (c.phase, c.step, c.count);

    std::mt19937 rng (11);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::uniform_real_distribution<float> octaves (-30.0f, 0.0f);
    std::uniform_int_distribution<int64_t> counts (0, 100000);
    for (int i = 0; i < 1500; ++i)
    {
        const float size = std::exp2 (octaves (rng));
        const float step = (i % 3 == 0 ? -size : size) * (i % 7 == 0 ? 1.0f : unit (rng));
        expectSameAsSteps (unit (rng), std::min (step, 0.99999994f), counts (rng));
    }

    // Steps of an odd number of half units of a binade [2^(e-1), 2^e), which
    // tie there, of either sign, from anywhere and from inside that binade.
    std::uniform_int_distribution<int> binades (-23, 0);
    std::uniform_int_distribution<int> halfUnitBits (1, 22);
    for (int i = 0; i < 1500; ++i)
    {
        const int e = binades (rng);
        const auto halves = 2 * (std::uniform_int_distribution<int64_t> (0, ((int64_t) 1 << halfUnitBits (rng)) - 1) (rng)) + 1;
        const float size = std::ldexp ((float) halves, e - 25);
        const float phase = i % 2 == 0 ? unit (rng) : std::ldexp (1.0f + unit (rng), e - 1);
        if (size < 1.0f)
            expectSameAsSteps (std::min (phase, 0.99999994f), i % 3 == 0 ? -size : size, counts (rng));
    }
}

// Two walks side by side end each where its single steps end, bit for bit,
// whichever of them stops first (standing still, or after 0 steps).
TEST (PhaseJump, SideBySideEqualsSingleStepsBitForBit)
{
    struct Case
    {
        float firstPhase, firstStep, secondPhase, secondStep;
        int64_t count;
    };
    // clang-format off
    const Case cases[] {
        { 0.1f,  383.0f / 48000.0f, 0.3f, 370.0f / 48000.0f, 300000 }, // audio rates, the second tying
        { 0.9f,  0x1p-26f,          0.2f, 5.0f / 48000.0f,   100000 }, // the first stuck from 0.5 up
        { 0.5f,  0.45f,             0.0f, 0.0f,              1000 },   // the second never moving
        { 0.25f, 1.5f * 0x1p-25f,   0.7f, -0.031f,           300000 },
        { 0.3f,  0.01f,             0.6f, 0.02f,             0 },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        float first = c.firstPhase, second = c.secondPhase;
        Dulo::PhaseJump::advanceSideBySide (first, c.firstStep, second, c.secondStep, c.count);
        ASSERT_EQ (bitsOf (stepByStep (c.firstPhase, c.firstStep, c.count)), bitsOf (first)) << c.firstStep;
        ASSERT_EQ (bitsOf (stepByStep (c.secondPhase, c.secondStep, c.count)), bitsOf (second)) << c.secondStep;
    }
}
