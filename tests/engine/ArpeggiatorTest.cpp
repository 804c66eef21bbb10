/*
 * Drives Dulo::Arpeggiator directly and checks its public state after each scenario. It covers how
 * presses and releases build the held and notes lists with and without latch, and that reset
 * empties them. It checks that random play allocates nothing, and where steps fall on the host's
 * or the own clock. It covers a host loop jumping back, and that a block restsThrough predicts as
 * resting leaves every compared field as it was. stepThrough turns the per-sub-block events into
 * whole-run sample positions so expected timelines can be written as plain numbers.
 */
#include "AllocationCounter.h"
#include "engine/Arpeggiator.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Dulo::Arpeggiator;
using Keys = std::vector<Arpeggiator::Key>;

namespace
{
// One scripted key event; velocity and latch matter only when down is true.
struct Action
{
    bool down;
    int note;
    float velocity;
    bool latch;
};

Action on (int note, float velocity = 1.0f, bool latch = false) { return { true, note, velocity, latch }; }
Action onLatched (int note, float velocity = 1.0f) { return on (note, velocity, true); }
Action off (int note) { return { false, note, 0.0f, false }; }

// Feeds the actions in order to one arpeggiator, passing each press's latch flag as the third
// Settings initialiser.
void play (Arpeggiator& arp, const std::vector<Action>& actions)
{
    for (const auto& a : actions)
    {
        if (a.down)
            arp.noteOn (a.note, a.velocity, { 1, 0, a.latch });
        else
            arp.noteOff (a.note);
    }
}
} // namespace

// Each case starts from a fresh arpeggiator and compares both lists at the end. held tracks the
// keys physically down; notes is what the steps play. For example, in the fourth case off (60)
// leaves held {64}, and on (67) then copies {64, 67} into notes, dropping the released 60.
TEST (Arpeggiator, NoteLists)
{
    const struct
    {
        const char* what;
        std::vector<Action> actions;
        Keys held, notes;
    } cases[] = {
        { "unlatched: notes copy the held keys in press order",
          { on (64, 0.5f), on (60, 0.7f), on (67, 0.9f) },
          { { 64, 0.5f }, { 60, 0.7f }, { 67, 0.9f } },
          { { 64, 0.5f }, { 60, 0.7f }, { 67, 0.9f } } },
        { "unlatched: a key pressed twice is listed twice",
          { on (60, 0.5f), on (64), on (60, 0.8f) },
          { { 60, 0.5f }, { 64, 1.0f }, { 60, 0.8f } },
          { { 60, 0.5f }, { 64, 1.0f }, { 60, 0.8f } } },
        { "one note-off removes every entry of its key; notes wait for the next step",
          { on (60), on (64), on (60), off (60) },
          { { 64, 1.0f } },
          { { 60, 1.0f }, { 64, 1.0f }, { 60, 1.0f } } },
        { "unlatched: the next note-on copies the held keys again",
          { on (60), on (64), off (60), on (67) },
          { { 64, 1.0f }, { 67, 1.0f } },
          { { 64, 1.0f }, { 67, 1.0f } } },
        { "latched: keys pressed while others are held add to the list",
          { onLatched (60), onLatched (64), onLatched (67) },
          { { 60, 1.0f }, { 64, 1.0f }, { 67, 1.0f } },
          { { 60, 1.0f }, { 64, 1.0f }, { 67, 1.0f } } },
        { "latched: a listed key moves to the end with its new velocity",
          { onLatched (60, 0.3f), onLatched (64), onLatched (60, 0.6f) },
          { { 60, 0.3f }, { 64, 1.0f }, { 60, 0.6f } },
          { { 64, 1.0f }, { 60, 0.6f } } },
        { "latched: releasing keys leaves the list",
          { onLatched (60), onLatched (64), off (60), off (64) },
          {},
          { { 60, 1.0f }, { 64, 1.0f } } },
        { "latched: a key pressed with none held replaces the list",
          { onLatched (60), onLatched (64), off (60), off (64), onLatched (72, 0.4f) },
          { { 72, 0.4f } },
          { { 72, 0.4f } } },
        { "latched: a key pressed while one is still held appends",
          { onLatched (60), onLatched (64), off (60), onLatched (72) },
          { { 64, 1.0f }, { 72, 1.0f } },
          { { 60, 1.0f }, { 64, 1.0f }, { 72, 1.0f } } },
        { "latch switched on keeps the present list until a key goes down with none held",
          { on (60), on (64), off (60), onLatched (67) },
          { { 64, 1.0f }, { 67, 1.0f } },
          { { 60, 1.0f }, { 64, 1.0f }, { 67, 1.0f } } },
        { "latch switched off: the next note-on copies the held keys",
          { onLatched (60), onLatched (64), off (60), off (64), onLatched (67), on (69) },
          { { 67, 1.0f }, { 69, 1.0f } },
          { { 67, 1.0f }, { 69, 1.0f } } },
        { "a note-off for a key not held changes nothing",
          { on (60), off (61) },
          { { 60, 1.0f } },
          { { 60, 1.0f } } },
    };

    for (const auto& c : cases)
    {
        Arpeggiator arp;
        play (arp, c.actions);
        // The case's description labels any failure, since all cases share one test.
        EXPECT_EQ (c.held, arp.held) << c.what;
        EXPECT_EQ (c.notes, arp.notes) << c.what;
    }
}

TEST (Arpeggiator, ResetEmptiesTheListsAndStopsStepping)
{
    Arpeggiator arp;
    play (arp, { onLatched (60), onLatched (64) });
    // Set by hand so reset has nonzero values to clear: it must bring stepIndex to 0 and
    // soundingNote and offCountdown to -1.
    arp.stepIndex = 5;
    arp.soundingNote = 64;
    arp.offCountdown = 300.0;

    arp.reset();
    EXPECT_TRUE (arp.held.empty());
    EXPECT_TRUE (arp.notes.empty());
    EXPECT_EQ (0, arp.stepIndex);
    EXPECT_EQ (-1, arp.soundingNote);
    EXPECT_EQ (-1.0, arp.offCountdown);
}

// Runs 20000 random presses and releases over notes 36 to 83 (nextInt (48) gives 0 to 47),
// latching about one press in eight. AllocationScope counts heap allocations made inside the loop.
TEST (Arpeggiator, PlayingAllocatesNothing)
{
    Arpeggiator arp;
    juce::Random random (3);
    AllocationScope scope;
    for (int n = 0; n < 20000; ++n)
    {
        const int note = 36 + random.nextInt (48);
        if (random.nextBool())
            arp.noteOn (note, random.nextFloat(), { 1, 12, random.nextInt (8) == 0 });
        else
            arp.noteOff (note);
        // Unlatched presses of a held key add entries, so held can keep growing; the reset keeps
        // its size bounded.
        if (arp.held.size() > 100)
            arp.reset();
    }
    EXPECT_EQ (0u, scope.allocations());
}

namespace
{
// An arpeggiator event at its sample in the whole run.
struct Timed
{
    int sample;
    int note;
    bool isOn;

    // Needed for EXPECT_EQ to compare whole event vectors.
    bool operator== (const Timed& o) const noexcept { return sample == o.sample && note == o.note && isOn == o.isOn; }
};

// Steps through `samples` samples in 32-sample sub-blocks of 256-sample
// blocks at 48 kHz and 120 beats per minute, the host's clock starting at
// beat 0 when it gives a position.
std::vector<Timed> stepThrough (Arpeggiator& arp, const Arpeggiator::Settings& settings, bool hasPosition,
                                bool playing, int samples)
{
    constexpr double rate = 48000.0;
    std::vector<Timed> timed;
    for (int block = 0; block < samples; block += 256)
    {
        // At 120 beats per minute and 48 kHz a sample is 2/48000 beats, so a block starting at
        // sample 6144 is at 0.256 beats. All eight sub-blocks share their block's clock and differ
        // only in the start offset passed to step.
        const Arpeggiator::Clock clock { block * 2.0 / rate, 2.0 / rate, hasPosition, playing };
        for (int start = 0; start < 256; start += 32)
        {
            arp.step (clock, start, 32, rate, settings);
            // e.sample counts from the sub-block's start, so block and start are added to place it
            // in the whole run.
            for (const auto& e : arp.events)
                timed.push_back ({ block + start + e.sample, e.note, e.isOn });
        }
    }
    return timed;
}
} // namespace

// A sixteenth at 120 beats per minute is 6000 samples; a note sounds for
// 12000 samples (a quarter second) unless the next step ends it first.
TEST (Arpeggiator, StepsOnItsClockThroughTheGatePattern)
{
    Arpeggiator::Settings forward;
    forward.direction = 1;
    Arpeggiator::Settings gated = forward;
    gated.gated = true;
    gated.openGates = 0xfffe; // position 1 closed
    Arpeggiator::Settings slow = forward;
    slow.div = 4.0; // one step per four beats, 96000 samples

    const struct
    {
        const char* what;
        const Arpeggiator::Settings& settings;
        bool hasPosition, playing;
        std::vector<Timed> expected;
    } cases[] = {
        { "host playing", forward, true, true, { { 0, 60, true }, { 6000, 60, false }, { 6000, 64, true }, { 12000, 64, false }, { 12000, 60, true } } },
        { "a closed first gate skips step 0", gated, true, true, { { 6000, 60, true }, { 12000, 60, false }, { 12000, 64, true } } },
        { "host stopped", forward, true, false, {} },
        { "own clock from beat 0", forward, false, false, { { 0, 60, true }, { 6000, 60, false }, { 6000, 64, true }, { 12000, 64, false }, { 12000, 60, true } } },
        { "the gate time ends a long step's note", slow, true, true, { { 0, 60, true }, { 12000, 60, false } } },
    };
    for (const auto& c : cases)
    {
        Arpeggiator arp;
        // Both keys are pressed before any stepping, with the case's own settings.
        arp.noteOn (60, 1.0f, c.settings);
        arp.noteOn (64, 1.0f, c.settings);
        // The loop in stepThrough runs 47 whole blocks (12032 samples), so the run reaches sample
        // 12000 and the third sixteenth but no later step. With forward stepping the third step
        // wraps back to 60.
        EXPECT_EQ (c.expected, stepThrough (arp, c.settings, c.hasPosition, c.playing, 12032)) << c.what;
    }
}

// Without a host position the own clock runs only while keys are held and
// starts again at beat 0 after none were; the note sounding when the keys
// went up rings on until its gate time or the next step.
TEST (Arpeggiator, OwnClockRestartsAfterTheKeysWereReleased)
{
    Arpeggiator::Settings forward;
    forward.direction = 1;
    Arpeggiator arp;
    arp.noteOn (60, 1.0f, forward);
    // 3000 samples become 12 whole blocks (3072 samples). Only step 0 falls inside them, so 60 is
    // still sounding when its key goes up.
    stepThrough (arp, forward, false, false, 3000);
    arp.noteOff (60);
    // Nothing is expected here: 60 rings on, its gate time of 12000 samples is far off, and with
    // no keys held the own clock stays stopped.
    EXPECT_TRUE (stepThrough (arp, forward, false, false, 256).empty());
    EXPECT_FALSE (arp.freeRunning);

    arp.noteOn (62, 1.0f, forward);
    const auto timed = stepThrough (arp, forward, false, false, 256);
    EXPECT_EQ ((std::vector<Timed> { { 0, 60, false }, { 0, 62, true } }), timed) << "a new first step at once";
}

// A host loop jumps back to the step before the last one taken: it is taken
// on the sub-block's first sample, and the last one again where it begins,
// though the sub-block's last sample is on the step taken before the jump.
TEST (Arpeggiator, TakesTheStepsAHostLoopJumpsBackTo)
{
    Arpeggiator::Settings forward;
    forward.direction = 1;
    Arpeggiator arp;
    arp.noteOn (60, 1.0f, forward);
    arp.noteOn (64, 1.0f, forward);
    constexpr double rate = 48000.0, beatsPerSample = 2.0 / rate, stepBeats = 0.25;
    arp.step ({ 3 * stepBeats, beatsPerSample, true, true }, 0, 32, rate, forward);
    // 0.75 beats over 0.25 beats per sixteenth puts the block on step 3.
    ASSERT_EQ (3, arp.lastStep);

    // The block starts 16 samples before 0.75 beats, so sample 0 lies in step 2 and sample 16 is
    // where step 3 begins. The notes follow the arpeggiator's own order: 64 replaces the 60 left
    // sounding by the first call, then 60 returns at step 3.
    arp.step ({ 3 * stepBeats - 16 * beatsPerSample, beatsPerSample, true, true }, 0, 32, rate, forward);
    std::vector<Timed> timed;
    for (const auto& e : arp.events)
        timed.push_back ({ e.sample, e.note, e.isOn });
    const std::vector<Timed> expected { { 0, 60, false }, { 0, 64, true }, { 16, 64, false }, { 16, 60, true } };
    EXPECT_EQ (expected, timed);
    EXPECT_EQ (3, arp.lastStep);
}

namespace
{
// Compares the state fields a resting step must leave alone; events are checked separately.
bool sameState (const Arpeggiator& a, const Arpeggiator& b)
{
    return a.held == b.held && a.notes == b.notes && a.stepIndex == b.stepIndex && a.soundingNote == b.soundingNote
           && a.offCountdown == b.offCountdown && a.lastStep == b.lastStep && a.freePpq == b.freePpq
           && a.freeRunning == b.freeRunning;
}
} // namespace

// Blocks in which both arpeggiators say they rest are not stepped at all:
// over random keys, latching, directions and clocks, a step taken when the
// arpeggiator said it rests plays nothing and changes nothing.
TEST (Arpeggiator, AStepWhileRestingChangesNothing)
{
    constexpr double rate = 48000.0;
    juce::Random random (29);
    int resting = 0, busy = 0;
    double ppq = 0.0;
    for (int n = 0; n < 20000; ++n)
    {
        Arpeggiator::Settings settings;
        settings.direction = random.nextInt (3);
        settings.latch = random.nextInt (4) == 0;
        // Static, so one arpeggiator's state carries across all 20000 iterations and keys pile up
        // and clear over time instead of starting empty each round.
        static Arpeggiator arp;
        // 0 presses, 1 and 2 release, 3 resets, and 4 to 9 leave the keys as they are. Notes 60 to
        // 63 keep repeats and releases of held keys frequent.
        const int action = random.nextInt (10);
        const int note = 60 + random.nextInt (4);
        if (action == 0)
            arp.noteOn (note, 1.0f, settings);
        else if (action < 3)
            arp.noteOff (note);
        else if (action == 3)
            arp.reset();

        // The host gives a position two times in three and plays half the time. ppq runs on across
        // iterations, so positions stay continuous while the flags change from block to block.
        const Arpeggiator::Clock clock { ppq, 2.0 / rate, random.nextInt (3) > 0, random.nextBool() };
        const int count = 1 + random.nextInt (4096);
        ppq += count * clock.beatsPerSample;
        const bool rests = arp.restsThrough (clock);
        // Copied after restsThrough and before step, so the comparison sees only what step
        // changed.
        const Arpeggiator before = arp;
        arp.step (clock, 0, count, rate, settings);
        // Blocks that are not predicted to rest are only counted, not checked.
        if (! rests)
        {
            ++busy;
            continue;
        }
        ++resting;
        ASSERT_TRUE (arp.events.empty()) << "step " << n;
        ASSERT_TRUE (sameState (before, arp)) << "step " << n;
    }
    // Both counts above 1000 show that the random mix exercised both branches.
    EXPECT_GT (resting, 1000);
    EXPECT_GT (busy, 1000);
}
