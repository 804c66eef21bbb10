#include "AllocationCounter.h"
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

// Pluck only: the Tavo range is emptied, so the output carries the Pluck
// chain alone.
void pluckOnly (ProcessorHarness& h)
{
    h.setRole (Role::Osc1LowerRange, 10.0f);
    h.setRole (Role::Osc1UpperRange, 0.0f);
}

// A Pluck chord struck and played for 100 ms: the reverb's 10 ms gain
// ramps have reached the blocks' settings and the chorus taps, up to 90 ms
// late, carry the chord.
void strikeChord (ProcessorHarness& h)
{
    h.render (blockSize, { { 0, on (48) }, { 0, on (55) }, { 0, on (64) } });
    for (int b = 1; b * blockSize < (int) (0.1 * h.sampleRate); ++b)
        h.render (blockSize);
}

// The output stage in double precision on one channel: the gain, a DC
// blocker y = x - x[-1] + 0.9995 y[-1] starting from the given state, tanh.
std::vector<double> outputStage (const std::vector<float>& in, double gain, double prevIn, double prevOut)
{
    std::vector<double> out (in.size());
    for (size_t i = 0; i < in.size(); ++i)
    {
        const double x = gain * in[i];
        const double y = x - prevIn + 0.9995 * prevOut;
        prevIn = x;
        prevOut = y;
        out[i] = std::tanh (y);
    }
    return out;
}
} // namespace

TEST (DuloProcessorPluckChain, ReverbSettingsFollowTheControls)
{
    const struct
    {
        float size, damp, width, mix;
        float wet, dry;
    } cases[] = {
        { 9.95f, 3.95f, 7.3f, -5.0f, 0.0f, 1.0f }, // fully dry
        { 0.0f, 10.0f, 10.0f, 1.0f, 0.3f, 0.64f }, // the mix's top: m = 0.6
        { 5.0f, 0.0f, 0.0f, -2.0f, 0.15f, 0.82f }, // m = 0.3
        { 2.5f, 7.5f, 1.0f, -4.37f, 0.0315f, 0.9622f },
    };

    ProcessorHarness h;
    for (const auto& c : cases)
    {
        h.setRole (Role::Osc2RvbSize, c.size);
        h.setRole (Role::Osc2RvbDamp, c.damp);
        h.setRole (Role::Osc2RvbWidth, c.width);
        h.setRole (Role::Osc2RvbMix, c.mix);
        h.render (64);

        const auto& p = inside (h.processor).reverbPluck.getParameters();
        EXPECT_NEAR (0.1f * c.size, p.roomSize, 1.0e-6f) << c.mix;
        EXPECT_NEAR (0.1f * c.damp, p.damping, 1.0e-6f) << c.mix;
        EXPECT_NEAR (0.1f * c.width, p.width, 1.0e-6f) << c.mix;
        EXPECT_NEAR (c.wet, p.wetLevel, 1.0e-6f) << c.mix;
        EXPECT_NEAR (c.dry, p.dryLevel, 1.0e-6f) << c.mix;
        EXPECT_EQ (0.0f, p.freezeMode);
    }
}

// With the chorus off both reverb inputs are the Pluck bus itself; with no
// wet signal the reverb passes each at its dry gain (twice the dry level in
// this reverb), so both outputs are the same mono signal.
TEST (DuloProcessorPluckChain, ChorusOffFeedsTheReverbInMonoAndLeavesTheChorusStill)
{
    for (const float off : { 0.0f, 4.99f })
    {
        ProcessorHarness h;
        pluckOnly (h);
        h.setRole (Role::Osc2RvbMix, -5.0f);
        h.setRole (Role::Osc2ChorusOn, 10.0f);
        strikeChord (h);
        h.setRole (Role::Osc2ChorusOn, off);

        auto& p = h.processor;
        const Chorus before = inside (p).chorus;
        h.render (blockSize);

        const auto bus = channel (inside (p).pluckBus, 0, blockSize);
        const auto left = channel (inside (p).fxScratch, 2, blockSize);
        const auto right = channel (inside (p).fxScratch, 3, blockSize);
        ASSERT_GT (peak (bus), 1.0e-3f) << "the chord sounds";
        EXPECT_EQ (left, right);
        for (int i = 0; i < blockSize; ++i)
            ASSERT_NEAR (2.0f * bus[(size_t) i], left[(size_t) i], 1.0e-6f) << i;

        EXPECT_EQ (before.line, inside (p).chorus.line);
        EXPECT_EQ (before.writeIndex, inside (p).chorus.writeIndex);
        EXPECT_EQ (before.phase1, inside (p).chorus.phase1);
        EXPECT_EQ (before.phase2, inside (p).chorus.phase2);
        EXPECT_EQ (before.last, inside (p).chorus.last);
    }
}

// With the chorus on, the taps are those of a chorus run on the Pluck bus
// with the controls' values, and each reverb input is the bus plus 0.1 x
// Dry/Wet times its tap.
TEST (DuloProcessorPluckChain, ChorusOnAddsItsTapsToTheReverbInputs)
{
    ProcessorHarness h;
    pluckOnly (h);
    h.setRole (Role::Osc2RvbMix, -5.0f);
    h.setRole (Role::Osc2ChorusOn, 5.0f);
    h.setRole (Role::Osc2ChorusRate1, -4.5f);
    h.setRole (Role::Osc2ChorusRate2, -8.0f);
    h.setRole (Role::Osc2ChorusDepth, 40.0f);
    h.setRole (Role::Osc2ChorusIntens, 4.0f);
    h.setRole (Role::Osc2ChorusDryWet, 7.0f);
    strikeChord (h);

    auto& p = h.processor;
    Chorus reference = inside (p).chorus;
    h.render (blockSize);

    const auto bus = channel (inside (p).pluckBus, 0, blockSize);
    std::vector<float> tap1 (blockSize), tap2 (blockSize), left (blockSize), right (blockSize);
    reference.process (bus.data(), tap1.data(), tap2.data(), left.data(), right.data(), blockSize,
                       { -4.5f, -8.0f, 40.0f, 4.0f, 7.0f });
    EXPECT_EQ (tap1, channel (inside (p).fxScratch, 0, blockSize));
    EXPECT_EQ (tap2, channel (inside (p).fxScratch, 1, blockSize));
    ASSERT_GT (peak (tap1), 1.0e-3f);
    ASSERT_NE (tap1, tap2);

    for (size_t i = 0; i < (size_t) blockSize; ++i)
    {
        ASSERT_NEAR (2.0f * (bus[i] + 0.7f * tap1[i]), inside (p).fxScratch.getSample (2, (int) i), 1.0e-5f) << i;
        ASSERT_NEAR (2.0f * (bus[i] + 0.7f * tap2[i]), inside (p).fxScratch.getSample (3, (int) i), 1.0e-5f) << i;
    }
}

// Switched off, the LFOs stand; switched on again, they run on from there.
TEST (DuloProcessorPluckChain, ChorusResumesItsLfosWhereTheyStood)
{
    ProcessorHarness h (44100.0);
    h.setRole (Role::Osc2ChorusOn, 10.0f);
    h.setRole (Role::Osc2ChorusRate1, -4.0f);
    h.setRole (Role::Osc2ChorusRate2, -6.0f);
    h.render (blockSize);
    auto& p = h.processor;
    const float phase1 = inside (p).chorus.phase1;
    const float phase2 = inside (p).chorus.phase2;
    ASSERT_NE (0.0f, phase1);

    h.setRole (Role::Osc2ChorusOn, 0.0f);
    for (int b = 0; b < 3; ++b)
        h.render (blockSize);
    EXPECT_EQ (phase1, inside (p).chorus.phase1);
    EXPECT_EQ (phase2, inside (p).chorus.phase2);

    h.setRole (Role::Osc2ChorusOn, 5.0f);
    h.render (blockSize);
    const auto increment = [] (double rate) { return (float) (440.0 * std::exp2 (rate - 5.0) / 44100.0); };
    EXPECT_NEAR (phase1 + blockSize * increment (-4.0), inside (p).chorus.phase1, 1.0e-5);
    EXPECT_NEAR (phase2 + blockSize * increment (-6.0), inside (p).chorus.phase2, 1.0e-5);

    const float resumed1 = inside (p).chorus.phase1;
    const float resumed2 = inside (p).chorus.phase2;
    p.prepareToPlay (48000.0, blockSize);
    EXPECT_EQ (resumed1, inside (p).chorus.phase1) << "preparation keeps the phases";
    EXPECT_EQ (resumed2, inside (p).chorus.phase2);
}

// Each output channel is tanh of the DC-blocked 0.5 x trim x level x pan
// share of its reverb output: Osc2Vol 10 and Osc2Pan 5 give each channel
// 0.1 x the reverb output; trim 2 is unit gain before the DC blocker.
TEST (DuloProcessorPluckChain, LevelPanAndOutputStage)
{
    const struct
    {
        float vol, pan, trim;
        double left, right; // share of the reverb output per channel
    } cases[] = {
        { 10.0f, 5.0f, 2.0f, 0.1, 0.1 },
        { 8.8f, 10.0f, 2.0f, 0.176, 0.0 }, // 10 is fully left
        { 5.0f, 0.0f, 2.0f, 0.0, 0.1 },
        { 10.0f, 2.5f, 0.5f, 0.05, 0.15 },
        { 10.0f, 7.0f, 60.0f, 0.14, 0.06 }, // driven into the soft clipper
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        pluckOnly (h);
        h.setRole (Role::Osc2RvbMix, 0.0f);
        h.setRole (Role::Osc2Vol, c.vol);
        h.setRole (Role::Osc2Pan, c.pan);
        strikeChord (h);

        auto& p = h.processor;
        inside (p).currentTrim = c.trim;
        const DcBlockers before = inside (p).outDc;
        const auto out = h.render (blockSize);

        const double share[2] = { c.left, c.right };
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto reverbOut = channel (inside (p).fxScratch, 2 + ch, blockSize);
            ASSERT_GT (peak (reverbOut), 1.0e-3f);
            const double gain = 0.5 * c.trim * share[ch];
            const auto expected = outputStage (reverbOut, gain, before.prevIn[ch], before.prevOut[ch]);
            for (int i = 0; i < blockSize; ++i)
                ASSERT_NEAR (expected[(size_t) i], out.getSample (ch, i), 5.0e-5 * (1.0 + gain))
                    << c.vol << " " << c.pan << " " << c.trim << " channel " << ch << " at " << i;
        }
    }
}

TEST (DuloProcessorPluckChain, SteadyPlayingAllocatesNothing)
{
    ProcessorHarness h;
    h.setRole (Role::Osc2ChorusOn, 10.0f);
    strikeChord (h);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const AllocationScope scope;
    for (int b = 0; b < 4; ++b)
        h.processor.processBlock (buffer, midi);
    EXPECT_EQ (0u, scope.allocations());
}
