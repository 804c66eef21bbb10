#include "AllocationCounter.h"
#include "ParamsRoles.h"
#include "ProcessorHarness.h"
#include "ProcessorProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Dulo;

namespace
{
using Events = std::vector<std::pair<int, juce::MidiMessage>>;

constexpr int block = 256;

Events chord (bool down)
{
    Events events;
    for (const int key : { 40, 52, 59, 64, 71, 76 })
        events.push_back ({ 0, down ? juce::MidiMessage::noteOn (1, key, 0.9f) : juce::MidiMessage::noteOff (1, key) });
    return events;
}

// Both engines over the whole keyboard, every effect on, both reverbs and
// the echo at their longest.
void longestTails (ProcessorHarness& h)
{
    h.setRole (Role::Osc1LowerRange, 0.0f);
    h.setRole (Role::Osc1UpperRange, 9.95327f);
    h.setRole (Role::Osc2LowerRange, 0.0f);
    h.setRole (Role::Osc2UpperRange, 9.95327f);
    h.setRole (Role::Osc2ChorusOn, 10.0f);
    h.setRole (Role::Osc1RvbSize, 10.0f);
    h.setRole (Role::Osc1RvbDamp, 0.0f);
    h.setRole (Role::Osc1RvbAmt, 5.0f);
    h.setRole (Role::Osc2RvbSize, 10.0f);
    h.setRole (Role::Osc2RvbDamp, 0.0f);
    h.setRole (Role::Osc2RvbMix, 5.0f);
    h.setRole (Role::Osc1EchoDelay, 2.0f);
    h.setRole (Role::Osc1EchoRepeat, 6.0f);
    h.setRole (Role::Osc1EchoAmt, 5.0f);
    h.processor.seedRandomness (4242, 77);
}

// One processor as it runs, one whose chains are kept from ever looking at
// their state, so that they never sleep.
struct SleeperAndWaker
{
    ProcessorHarness sleeper;
    ProcessorHarness waker;

    SleeperAndWaker()
    {
        longestTails (sleeper);
        longestTails (waker);
    }

    template <typename Change>
    void set (Change&& change)
    {
        change (sleeper);
        change (waker);
    }

    // One block of both; the largest difference between their outputs.
    float render (const Events& events = {})
    {
        inside (waker.processor).tavoSleep.silentFor = 0;
        inside (waker.processor).pluckSleep.silentFor = 0;
        const auto a = sleeper.render (block, events);
        const auto b = waker.render (block, events);
        float largest = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                largest = std::max (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
        lastWasSilent = a.getMagnitude (0, block) == 0.0f;
        wakerLevel = b.getMagnitude (0, block);
        return largest;
    }

    bool asleep() { return inside (sleeper.processor).tavoSleep.asleep && inside (sleeper.processor).pluckSleep.asleep; }

    // The chains' clocks: LFO phases, write positions, the echo's glide.
    void expectSameTime()
    {
        auto a = inside (sleeper.processor);
        auto b = inside (waker.processor);
        EXPECT_EQ (a.phaser.phase, b.phaser.phase);
        EXPECT_EQ (a.chorus.phase1, b.chorus.phase1);
        EXPECT_EQ (a.chorus.phase2, b.chorus.phase2);
        EXPECT_EQ (a.chorus.writeIndex, b.chorus.writeIndex);
        EXPECT_EQ (a.echo.smoothedDelay, b.echo.smoothedDelay);
        EXPECT_EQ (a.echo.writeIndex, b.echo.writeIndex);
        for (size_t i = 0; i < a.ensemble.latticeA.size(); ++i)
        {
            EXPECT_EQ (a.ensemble.latticeA[i].phase, b.ensemble.latticeA[i].phase) << i;
            EXPECT_EQ (a.ensemble.latticeB[i].phase, b.ensemble.latticeB[i].phase) << i;
            EXPECT_EQ (a.ensemble.latticeA[i].writeIndex, b.ensemble.latticeA[i].writeIndex) << i;
        }
        for (int j = 0; j < 10; ++j)
            EXPECT_EQ (a.modPhases[j], b.modPhases[j]) << j;
    }

    bool lastWasSilent = false;
    float wakerLevel = 0.0f;
};

constexpr float tolerance = 2.0e-6f;
} // namespace

// A played chord's tails ring out whole (the sleeping processor's output
// follows one that never sleeps, within 1e-7 at every sample) before both
// chains sleep, then every block is exact zeros. Settings moved while they
// sleep (echo delay, reverb size, LFO rates), a preparation for another
// rate and a long sleep do not show:
// the first notes after it sound as they would have without the sleep.
TEST (DuloProcessorChainSleep, TailsRingOutWholeAndWakingSoundsAsWithoutSleep)
{
    SleeperAndWaker pair;
    pair.render (chord (true));
    for (int b = 0; b < 100; ++b)
        ASSERT_LE (pair.render(), tolerance);
    pair.render (chord (false));

    int blocks = 0;
    const int limit = (int) (200.0 * 48000.0 / block);
    for (; ! pair.asleep() && blocks < limit; ++blocks)
        ASSERT_LE (pair.render(), tolerance) << "at " << blocks * block / 48000.0 << " s of tail";
    ASSERT_TRUE (pair.asleep()) << "both chains sleep within " << limit * block / 48000.0 << " s";
    EXPECT_GT (blocks * block / 48000.0, 30.0) << "the echo's repeats take over half a minute to die away";

    pair.set ([] (ProcessorHarness& h) {
        h.setRole (Role::Osc1EchoDelay, 0.7f);
        h.setRole (Role::Osc1RvbSize, 4.0f);
        h.setRole (Role::Osc1PhaseRate, 3.0f);
        h.setRole (Role::Osc2ChorusRate1, 2.0f);
        h.setRole (Role::Osc1EnsembleRate1, 0.3f);
        h.setRole (Role::Osc1VibRate, 2.0f);
    });
    int stillBlocks = 0;
    for (int b = 0; b < 600; ++b)
    {
        if (b == 20) // the host prepares again, at another rate, while the chains sleep
            pair.set ([] (ProcessorHarness& h) {
                h.processor.setRateAndBufferSizeDetails (44100.0, 512);
                h.processor.prepareToPlay (44100.0, 512);
            });
        ASSERT_LE (pair.render(), tolerance);
        stillBlocks = pair.lastWasSilent ? stillBlocks + 1 : 0;
    }
    EXPECT_GE (stillBlocks, 500) << "behind sleeping chains the output comes to exact zeros within 0.5 s";

    // Glides still under way when the notes come.
    pair.set ([] (ProcessorHarness& h) {
        h.setRole (Role::Osc1EchoDelay, 0.1f);
        h.setRole (Role::Osc1RvbAmt, 0.0f);
        h.setRole (Role::Osc2RvbMix, 1.0f);
    });
    ASSERT_LE (pair.render(), tolerance);

    EXPECT_LE (pair.render (chord (true)), tolerance);
    EXPECT_FALSE (pair.asleep());
    pair.expectSameTime();
    for (int b = 0; b < 200; ++b)
        ASSERT_LE (pair.render(), tolerance) << "block " << b << " after waking";
}

// A chain whose engine is silent keeps running while its state rings, even
// when nothing of it reaches the output (the echo's wet level at 0): turned
// up, the repeats are still there.
TEST (DuloProcessorChainSleep, AnUnheardEchoRingsOnUntilItDies)
{
    SleeperAndWaker pair;
    pair.set ([] (ProcessorHarness& h) {
        h.setRole (Role::Osc1Release, 0.0f);
        h.setRole (Role::Osc2Release, 0.0f);
        h.setRole (Role::Osc1RvbAmt, -5.0f);
        h.setRole (Role::Osc2RvbMix, -5.0f);
    });
    pair.render (chord (true));
    for (int b = 0; b < 20; ++b)
        pair.render();
    pair.render (chord (false));
    pair.set ([] (ProcessorHarness& h) { h.setRole (Role::Osc1EchoAmt, 0.0f); });
    for (int b = 0; b < 200; ++b)
        ASSERT_LE (pair.render(), tolerance);
    ASSERT_FALSE (inside (pair.sleeper.processor).tavo.hasActiveVoice()) << "the voices have ended";
    EXPECT_FALSE (inside (pair.sleeper.processor).tavoSleep.asleep);

    pair.set ([] (ProcessorHarness& h) { h.setRole (Role::Osc1EchoAmt, 5.0f); });
    float loudest = 0.0f;
    for (int b = 0; b < 400; ++b)
    {
        ASSERT_LE (pair.render(), tolerance);
        loudest = std::max (loudest, pair.wakerLevel);
    }
    EXPECT_GT (loudest, 1.0e-3f) << "the repeats are heard";
}

// Falling asleep, sleeping and waking allocate nothing.
TEST (DuloProcessorChainSleep, SleepingAndWakingAllocateNothing)
{
    ProcessorHarness h (48000.0, block);
    h.setRole (Role::Osc1Release, 0.0f);
    h.setRole (Role::Osc2Release, 0.0f);
    h.setRole (Role::Osc1RvbSize, 0.0f);
    h.setRole (Role::Osc2RvbSize, 0.0f);
    h.setRole (Role::Osc1EchoRepeat, 0.0f);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    midi.ensureSize (256);
    AllocationScope scope;
    bool slept = false;
    for (int b = 0; b < 4000; ++b)
    {
        midi.clear();
        if (b % 1000 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
        if (b % 1000 == 20)
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        h.processor.processBlock (buffer, midi);
        slept = slept || inside (h.processor).tavoSleep.asleep;
    }
    EXPECT_EQ (0u, scope.allocations());
    EXPECT_TRUE (slept);
}
