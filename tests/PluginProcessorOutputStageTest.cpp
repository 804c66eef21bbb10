/*
 * Checks the processor's final output stage: a loud Pluck chord stays finite and within ±1 at any
 * trim up to 1e6, silence comes out as exact zeros at any trim, and a step placed in the DC
 * blocker's state decays towards zero through tanh. Each case builds a fresh ProcessorHarness,
 * sets the trim with setOutputTrim, renders blocks and checks the samples or the probe's outDc
 * state.
 */
#include "ProcessorHarness.h"
#include "ProcessorProbe.h"
#include "SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Dulo;

namespace
{
constexpr int blockSize = 512;

juce::MidiMessage on (int key) { return juce::MidiMessage::noteOn (1, key, (juce::uint8) 110); }
} // namespace

TEST (DuloProcessorOutputStage, OutputIsBoundedByOneWhateverTheTrim)
{
    const struct
    {
        // loudestAtLeast is the peak each trim must reach; at trims of 1000 and above the chord
        // has to saturate past 0.999 while never exceeding 1.
        float trim, loudestAtLeast;
    } cases[] = { { 1.0f, 1.0e-3f }, { 2.0f, 1.0e-3f }, { 50.0f, 0.5f }, { 1000.0f, 0.999f }, { 1.0e6f, 0.999f } };

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        h.setRole (Role::Osc2Vol, 10.0f);
        h.processor.setOutputTrim (c.trim);
        float loudest = 0.0f;
        for (int b = 0; b < 8; ++b)
        {
            // Only the first block carries the three notes; the next seven let the chord ring so
            // that the peak is measured over 8 x 512 samples.
            const auto out = b == 0 ? h.render (blockSize, { { 0, on (36) }, { 0, on (60) }, { 0, on (72) } })
                                    : h.render (blockSize);
            for (int ch = 0; ch < 2; ++ch)
                for (float s : channel (out, ch, blockSize))
                {
                    ASSERT_TRUE (std::isfinite (s)) << c.trim;
                    ASSERT_LE (std::abs (s), 1.0f) << c.trim;
                    loudest = std::max (loudest, std::abs (s));
                }
        }
        EXPECT_GT (loudest, c.loudestAtLeast) << c.trim;
    }
}

TEST (DuloProcessorOutputStage, SilenceGivesExactlyZero)
{
    for (const float trim : { 1.0f, 2.0f, 100.0f })
    {
        ProcessorHarness h;
        h.processor.setOutputTrim (trim);
        for (int b = 0; b < 3; ++b)
        {
            const auto out = h.render (blockSize);
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (0.0f, peak (channel (out, ch, blockSize))) << trim;
        }
    }
}

// A step of K reaching the output stage comes out as tanh (K x 0.9995^k)
// k samples later: the DC is blocked and the output decays towards 0.

TEST (DuloProcessorOutputStage, AStepIntoTheOutputStageDecaysTowardsZero)
{
    const double steps[2] = { 0.5, -3.0 };
    ProcessorHarness h;
    auto& p = h.processor;
    p.setOutputTrim (2.0f);
    h.render (blockSize);
    // The state of a blocker whose input has just stepped from -K to 0.
    inside (p).outDc.prevIn[0] = (float) -steps[0];
    inside (p).outDc.prevIn[1] = (float) -steps[1];

    for (int b = 0; b < 100; ++b)
    {
        const auto out = h.render (blockSize);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const int k = b * blockSize + i;
                ASSERT_NEAR (std::tanh (steps[ch] * std::pow (0.9995, k)), out.getSample (ch, i), 2.0e-4)
                    << ch << " at " << k;
            }
    }
    // After 100 blocks, 51200 samples, the -3 step has shrunk to about 3 x e^-25.6, roughly
    // 2.3e-11, below this bound.
    EXPECT_LT (std::abs (inside (p).outDc.prevOut[1]), 3.0e-10f);
}
