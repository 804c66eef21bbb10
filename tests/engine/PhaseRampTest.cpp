#include "engine/Phase.h"
#include "engine/PhaseRamp.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Dulo::PhaseJump::bitsOf;
} // namespace

// Block after block, through changes of step, the ramp holds each sample's
// phase before its step and ends where the steps one by one end, bit for
// bit: LFO and vibrato steps, steps near 0 and near a whole cycle, ties (an
// odd number of half units of some binade), steps too small to move the
// phase (which stands still), and a step of 0.
TEST (PhaseRamp, EqualsSingleStepsBitForBit)
{
    struct Case
    {
        float phase;
        float step;
    };
    // clang-format off
    const Case cases[] {
        { 0.0f,        5.0f / 48000.0f },
        { 0.37f,       0.1f / 48000.0f },
        { 0.999f,      7.0f / 44100.0f },   // wraps within the first block
        { 0.25f,       1.5f * 0x1p-25f },   // a tie in [0.25, 0.5)
        { 0.5f,        3.0f * 0x1p-25f },   // a tie in [0.5, 1)
        { 0.9f,        0x1p-26f },          // stuck from 0.5 up
        { 0.1f,        0x1p-30f },          // crawls, then sticks
        { 0.2f,        383.0f / 48000.0f }, // an audio rate
        { 0.6f,        370.0f / 48000.0f }, // one that ties in [0.125, 0.25)
        { 0.5f,        0.45f },
        { 0.999f,      0.99999994f },
        { 0.99999976f, 1.6f * 0x1p-24f },   // rounds onto 1, which wraps
        { 0.0f,        0.0f },
    };
    // clang-format on
    const int blockSizes[] = { 256, 1, 33, 4096, 16, 512 };
    Dulo::PhaseRamp ramp;
    for (const auto& c : cases)
    {
        float stepped = c.phase, ramped = c.phase;
        for (int n = 0; n < 40; ++n)
        {
            const int count = blockSizes[n % 6];
            const float step = n % 7 == 6 ? 2.0f * c.step : c.step; // a change of step, and back
            std::vector<float> out ((size_t) count);
            ramped = ramp.write (out.data(), ramped, step, count);
            for (int i = 0; i < count; ++i)
            {
                ASSERT_EQ (bitsOf (stepped), bitsOf (out[(size_t) i]))
                    << "phase " << c.phase << " step " << step << ", block " << n << " sample " << i;
                Dulo::advancePhase (stepped, step);
            }
            ASSERT_EQ (bitsOf (stepped), bitsOf (ramped)) << "phase " << c.phase << " step " << step << ", block " << n;
        }
    }
}
