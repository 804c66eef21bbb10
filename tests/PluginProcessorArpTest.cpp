#include "AllocationCounter.h"
#include "ProcessorHarness.h"
#include "ProcessorProbe.h"
#include "engine/ArpSequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

using namespace Dulo;

namespace
{
constexpr double rate = 48000.0;
constexpr int64_t gateSamples = 12000;   // a quarter second at 48 kHz
constexpr int64_t samplesPerBar = 96000; // four beats at 120 BPM

// ClockDivide items in list order, and the steps per bar each stands for.
enum DivItem
{
    div64,
    div32,
    div24,
    div16,
    div12,
    div8,
    div6,
    div4,
    div3,
    div2,
    div1
};
constexpr int divValues[] = { 64, 32, 24, 16, 12, 8, 6, 4, 3, 2, 1 };

// Direction items and Octave items.
enum DirectionItem
{
    off,
    forward,
    back,
    fwdBack,
    backFwd,
    fwdBack2,
    backFwd2
};
enum OctaveItem
{
    span0,
    span12,
    span24,
    span36
};

// An arpeggio note as a voice pool sees it (note + 128), with the first
// sample of the block in which the pool received it.
struct NoteEvent
{
    int64_t sample;
    int note;
    bool on;

    bool operator== (const NoteEvent& o) const { return sample == o.sample && note == o.note && on == o.on; }
};

void PrintTo (const NoteEvent& e, std::ostream* os)
{
    *os << (e.on ? "on " : "off ") << e.note << " @" << e.sample;
}

using Log = std::vector<NoteEvent>;

struct Gated
{
    uint32_t stamp;
    int note;

    bool operator== (const Gated& o) const { return stamp == o.stamp && note == o.note; }
};

// Logs the arpeggio notes (128 and up) that a pool's voices start and end:
// a voice stamp that newly holds its gate is a note-on, one that lost it a
// note-off. Note-offs come first, as a step ends a note before it starts one.
template <typename PartType>
void observe (const PartType& part, std::vector<Gated>& gated, Log& log, int64_t blockStart)
{
    std::vector<Gated> now;
    for (const auto& v : part.voices)
        if (v.active && v.gate && v.note >= 128)
            now.push_back ({ v.stamp, v.note });

    for (const auto& g : gated)
        if (std::find (now.begin(), now.end(), g) == now.end())
            log.push_back ({ blockStart, g.note, false });
    for (const auto& g : now)
        if (std::find (gated.begin(), gated.end(), g) == gated.end())
            log.push_back ({ blockStart, g.note, true });
    gated = now;
}

juce::MidiMessage keyOn (int key) { return juce::MidiMessage::noteOn (1, key, (juce::uint8) 100); }
juce::MidiMessage keyOff (int key) { return juce::MidiMessage::noteOff (1, key); }

// A host at 120 BPM and 48 kHz rendering block by block. Its quarter-note
// position follows the rendered samples from the last jump; MIDI is placed
// at absolute sample positions. The first arpeggiator starts as Forward,
// one octave, ClockDivide 16, clocked without the gate pattern; the second
// is off.
struct ArpHost
{
    ProcessorHarness harness { rate };
    DuloProcessor& processor = harness.processor;
    FakePlayHead& head = harness.playHead;
    int64_t position = 0;
    double beatOrigin = 0.0;
    int64_t sampleOrigin = 0;
    std::vector<std::pair<int64_t, juce::MidiMessage>> pending;
    Log tavoLog, pluckLog;
    std::vector<Gated> tavoGated, pluckGated;
    std::vector<float> tavoBus, pluckBus; // both voice buses of every block, in order

    ArpHost()
    {
        head.hasPosition = true;
        head.playing = true;
        set (Role::Arpeg1Direction, forward);
        set (Role::Arpeg1Octave, span0);
        set (Role::Arpeg1ClockDivide, div16);
        set (Role::Arpeg1GateOnoff, 0);
        set (Role::Arpeg2Direction, off);
    }

    void set (int slot, float value) { harness.setRole (slot, value); }

    // The gate pattern on with exactly the listed gates (1..16) open; the
    // second arpeggiator's when `second`.
    void gates (const std::vector<int>& open, bool second = false)
    {
        set (second ? Role::Arpeg2GateOnOff : Role::Arpeg1GateOnoff, 1);
        const int first = second ? Role::Arpeg2GatePosition1 : Role::Arpeg1GatePosition1;
        for (int g = 1; g <= 16; ++g)
        {
            const bool isOpen = std::find (open.begin(), open.end(), g) != open.end();
            set (first + g - 1, isOpen ? 10.0f : 0.0f);
        }
    }

    void press (int key, int64_t at) { pending.push_back ({ at, keyOn (key) }); }
    void release (int key, int64_t at) { pending.push_back ({ at, keyOff (key) }); }

    // The host's position at the next block.
    void jumpTo (double ppq)
    {
        beatOrigin = ppq;
        sampleOrigin = position;
    }

    void run (int64_t until, int blockSize)
    {
        const double beatsPerSample = head.bpm / 60.0 / rate;
        while (position < until)
        {
            const int n = (int) std::min<int64_t> (blockSize, until - position);
            head.ppq = beatOrigin + (double) (position - sampleOrigin) * beatsPerSample;

            std::vector<std::pair<int, juce::MidiMessage>> events;
            for (const auto& [at, message] : pending)
                if (at >= position && at < position + n)
                    events.push_back ({ (int) (at - position), message });

            harness.render (n, events);
            tavoBus.insert (tavoBus.end(), inside (processor).tavoBus.getReadPointer (0), inside (processor).tavoBus.getReadPointer (0) + n);
            pluckBus.insert (pluckBus.end(), inside (processor).pluckBus.getReadPointer (0), inside (processor).pluckBus.getReadPointer (0) + n);
            observe (inside (processor).tavo.part, tavoGated, tavoLog, position);
            observe (inside (processor).pluck.part, pluckGated, pluckLog, position);
            position += n;
        }
    }
};

// A taken step: its sample and the MIDI note it starts, -1 for none.
struct Step
{
    int64_t sample;
    int note;
};

// The log that taken steps give, rendered up to `end` in blocks of
// `blockSize`: each note starts at its step and ends at the next taken step
// or after the gate time, whichever comes first.
Log expectedLog (const std::vector<Step>& steps, int64_t end, int blockSize)
{
    const auto blockOf = [blockSize] (int64_t s) { return s - s % blockSize; };
    Log log;
    for (size_t j = 0; j < steps.size(); ++j)
    {
        if (steps[j].note < 0 || steps[j].sample >= end)
            continue;
        log.push_back ({ blockOf (steps[j].sample), steps[j].note + 128, true });
        int64_t ends = steps[j].sample + gateSamples;
        if (j + 1 < steps.size())
            ends = std::min (ends, steps[j + 1].sample);
        if (ends < end)
            log.push_back ({ blockOf (ends), steps[j].note + 128, false });
    }
    std::stable_sort (log.begin(), log.end(), [] (const NoteEvent& a, const NoteEvent& b) { return a.sample != b.sample ? a.sample < b.sample : (! a.on && b.on); });
    return log;
}

// Steps every `period` samples from `first`, playing `notes` in turn.
std::vector<Step> regularSteps (int64_t first, int64_t period, int64_t end, const std::vector<int>& notes)
{
    std::vector<Step> steps;
    for (int64_t s = first, j = 0; s < end; s += period, ++j)
        steps.push_back ({ s, notes[(size_t) j % notes.size()] });
    return steps;
}

std::vector<int> onNotes (const Log& log)
{
    std::vector<int> notes;
    for (const auto& e : log)
        if (e.on)
            notes.push_back (e.note);
    return notes;
}

bool keySounds (const DuloProcessor& p, int key)
{
    return std::any_of (inside (p).tavo.part.voices.begin(), inside (p).tavo.part.voices.end(),
                        [key] (const auto& v) { return v.active && v.gate && v.note == key; });
}

std::vector<int> sequenceOf (const std::vector<Arpeggiator::Key>& notes, int direction, int span)
{
    const ArpSequence sequence (notes, direction, span);
    std::vector<int> out;
    for (int i = 0; i < sequence.length(); ++i)
        out.push_back (sequence[i].note);
    return out;
}
} // namespace

TEST (ArpSequence, DirectionsAndOctaveSpan)
{
    const std::vector<Arpeggiator::Key> ceg { { 60, 0.5f }, { 64, 0.6f }, { 67, 0.7f } };
    const std::vector<Arpeggiator::Key> two { { 62, 1.0f }, { 57, 1.0f } };
    const std::vector<Arpeggiator::Key> one { { 100, 1.0f } };

    const struct
    {
        const char* what;
        const std::vector<Arpeggiator::Key>& notes;
        int direction, span;
        std::vector<int> expected;
    } cases[] = {
        { "1 Forward", ceg, 1, 12, { 60, 64, 67, 72, 76, 79 } },
        { "2 Back", ceg, 2, 12, { 79, 76, 72, 67, 64, 60 } },
        { "3 Fwd+Back", ceg, 3, 12, { 60, 64, 67, 72, 76, 79, 76, 72, 67, 64 } },
        { "4 Back+Fwd", ceg, 4, 12, { 79, 76, 72, 67, 64, 60, 64, 67, 72, 76 } },
        { "5 Fwd+Back:2", ceg, 5, 12, { 60, 64, 67, 72, 76, 79, 79, 76, 72, 67, 64, 60 } },
        { "6 Back+Fwd:2", ceg, 6, 12, { 79, 76, 72, 67, 64, 60, 60, 64, 67, 72, 76, 79 } },
        { "list order, not pitch order", two, 1, 0, { 62, 57 } },
        { "two notes Fwd+Back: just the two", two, 3, 0, { 62, 57 } },
        { "two notes Back+Fwd", two, 4, 0, { 57, 62 } },
        { "two notes Fwd+Back:2", two, 5, 0, { 62, 57, 57, 62 } },
        { "two notes Back+Fwd:2", two, 6, 0, { 57, 62, 62, 57 } },
        { "one note, span 36: up past 127", one, 1, 36, { 100, 112, 124, 136 } },
        { "one note, no span, Fwd+Back:2 does not repeat it", one, 5, 0, { 100 } },
        { "one note, no span, Fwd+Back", one, 3, 0, { 100 } },
        { "span 24 Back", two, 2, 24, { 81, 86, 69, 74, 57, 62 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.expected, sequenceOf (c.notes, c.direction, c.span)) << c.what;
}

TEST (ArpSequence, EntriesKeepTheirVelocity)
{
    const std::vector<Arpeggiator::Key> notes { { 60, 0.25f }, { 64, 0.75f } };
    const ArpSequence sequence (notes, 6, 12);
    const float expected[] = { 0.75f, 0.25f, 0.75f, 0.25f, 0.25f, 0.75f, 0.25f, 0.75f };
    ASSERT_EQ (8, sequence.length());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (expected[i], sequence[i].velocity) << i;
}

TEST (ArpClockStep, StepsPerBarAndBoundaryTolerance)
{
    // At 90 BPM and 44.1 kHz, sample 318 of the block at 95232 is exactly
    // beat 3.25, which the block's position plus the offset misses by one
    // rounding.
    const double beatsPerSample = 90.0 / 60.0 / 44100.0;
    const double roundedShort = 95232 * beatsPerSample + 318 * beatsPerSample;

    const struct
    {
        double beats, div;
        int64_t step;
    } cases[] = {
        { 2.9999999995, 4, 3 }, // 5e-10 short of a boundary counts as on it
        { 2.999999998, 4, 2 },  // 2e-9 short does not
        { 3.0, 4, 3 },
        { 0.7499999999, 16, 3 }, // 2.9999999996 after the divider
        { 0.7499999995, 16, 2 }, // 2.999999998
        { 7.99, 1, 1 },          // div 1: a step every four beats
        { 8.0, 1, 2 },
        { 1.0, 64, 16 },
        { roundedShort, 16, 13 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.step, arpClockStep (c.beats, c.div)) << c.beats << " beats at div " << c.div;
}

TEST (ArpStepping, ClockDivide16StepsEvery6000SamplesCuttingTheNoteAtTheNextStep)
{
    // One-sample blocks show each event at its exact sample.
    const struct
    {
        const char* what;
        std::vector<int> keys;
    } cases[] = {
        { "three notes", { 60, 64, 67 } },
        { "one note: the step ends it before starting it again", { 60 } },
    };
    for (const auto& c : cases)
    {
        ArpHost host;
        for (int key : c.keys)
            host.press (key, 0);
        host.run (30000, 1);
        EXPECT_EQ (expectedLog (regularSteps (0, 6000, 30000, c.keys), 30000, 1), host.tavoLog) << c.what;
    }
}

TEST (ArpStepping, EveryClockDivideStepsItsShareOfABar)
{
    // Blocks of 28 samples put steps and gate ends inside sub-blocks; an
    // event counts from the start of the sub-block that holds its sample.
    for (int item = div64; item <= div1; ++item)
    {
        const int64_t period = samplesPerBar / divValues[item];
        const int64_t end = std::min (3 * period, samplesPerBar) + 4000;
        ArpHost host;
        host.set (Role::Arpeg1ClockDivide, (float) item);
        host.press (60, 0);
        host.press (67, 0);
        host.run (end, 28);
        EXPECT_EQ (expectedLog (regularSteps (0, period, end, { 60, 67 }), end, 28), host.tavoLog)
            << "ClockDivide " << divValues[item];
    }
}

TEST (ArpStepping, GatePatternFollowsTheClockStep)
{
    // ClockDivide 16 over C E G: gate g opens the steps 16 k + g - 1, at
    // 6000 samples a step; a closed gate neither ends nor starts a note and
    // the sequence waits for the next open one.
    constexpr int64_t end = samplesPerBar + 20000;
    const struct
    {
        const char* what;
        std::vector<int> open;
        std::vector<Step> steps;
    } cases[] = {
        { "gate 1 only: one note a bar", { 1 }, { { 0, 60 }, { 96000, 64 } } },
        { "gates 1 and 4", { 1, 4 }, { { 0, 60 }, { 18000, 64 }, { 96000, 67 }, { 114000, 60 } } },
        { "gates 15 and 16", { 15, 16 }, { { 84000, 60 }, { 90000, 64 } } },
        { "all closed: never plays", {}, {} },
    };
    for (const auto& c : cases)
    {
        ArpHost host;
        host.gates (c.open);
        for (int key : { 60, 64, 67 })
            host.press (key, 0);
        host.run (end, 32);
        EXPECT_EQ (expectedLog (c.steps, end, 32), host.tavoLog) << c.what;
        EXPECT_TRUE (keySounds (host.processor, 60)) << c.what << ": the key itself still sounds";
    }
}

TEST (ArpStepping, GateOpensAtFiveAndIsIgnoredWhenClocked)
{
    constexpr int64_t end = 24000;
    const struct
    {
        const char* what;
        int gateSwitch;
        float gate1, gate2;
        std::vector<int64_t> stepsAt;
    } cases[] = {
        { "5.0 opens, 4.99 closes", 1, 5.0f, 4.99f, { 0, 12000, 18000 } },
        { "switch on Clock: every step", 0, 0.0f, 0.0f, { 0, 6000, 12000, 18000 } },
    };
    for (const auto& c : cases)
    {
        ArpHost host;
        host.gates ({ 3, 4 });
        host.set (Role::Arpeg1GateOnoff, (float) c.gateSwitch);
        host.set (Role::Arpeg1GatePosition1, c.gate1);
        host.set (Role::Arpeg1GatePosition2, c.gate2);
        host.press (60, 0);
        host.run (end, 32);

        std::vector<Step> steps;
        for (auto s : c.stepsAt)
            steps.push_back ({ s, 60 });
        EXPECT_EQ (expectedLog (steps, end, 32), host.tavoLog) << c.what;
    }
}

TEST (ArpStepping, DirectionsPlayTheirSequences)
{
    // ClockDivide 64: a step every 1500 samples; two rounds of each sequence.
    const std::vector<int> ceg { 60, 64, 67 };
    const struct
    {
        const char* what;
        std::vector<int> keys;
        int direction, octave;
        std::vector<int> sequence;
    } cases[] = {
        { "Forward", ceg, forward, span12, { 60, 64, 67, 72, 76, 79 } },
        { "Back", ceg, back, span12, { 79, 76, 72, 67, 64, 60 } },
        { "Fwd+Back", ceg, fwdBack, span12, { 60, 64, 67, 72, 76, 79, 76, 72, 67, 64 } },
        { "Back+Fwd", ceg, backFwd, span12, { 79, 76, 72, 67, 64, 60, 64, 67, 72, 76 } },
        { "Fwd+Back:2", ceg, fwdBack2, span12, { 60, 64, 67, 72, 76, 79, 79, 76, 72, 67, 64, 60 } },
        { "Back+Fwd:2", ceg, backFwd2, span12, { 79, 76, 72, 67, 64, 60, 60, 64, 67, 72, 76, 79 } },
        { "two notes Fwd+Back", { 60, 64 }, fwdBack, span0, { 60, 64 } },
        { "two notes Fwd+Back:2", { 60, 64 }, fwdBack2, span0, { 60, 64, 64, 60 } },
        { "key order, span 36", { 67, 60 }, forward, span36, { 67, 60, 79, 72, 91, 84, 103, 96 } },
        { "OFF", ceg, off, span12, {} },
    };
    for (const auto& c : cases)
    {
        ArpHost host;
        host.set (Role::Arpeg1ClockDivide, div64);
        host.set (Role::Arpeg1Direction, (float) c.direction);
        host.set (Role::Arpeg1Octave, (float) c.octave);
        for (int key : c.keys)
            host.press (key, 0);
        const int rounds = 2 * std::max ((int) c.sequence.size(), 6);
        host.run (rounds * 1500, 32);

        std::vector<int> expected;
        for (size_t j = 0; ! c.sequence.empty() && j < (size_t) rounds; ++j)
            expected.push_back (c.sequence[j % c.sequence.size()] + 128);
        EXPECT_EQ (expected, onNotes (host.tavoLog)) << c.what;
    }
}

TEST (ArpStepping, StepWithoutNotesOrDirectionRestartsTheSequence)
{
    // C E G Forward at 6000 samples a step; C and E play, then one step
    // passes with no key held or with the direction OFF, then G is not next:
    // the sequence starts again at C.
    const struct
    {
        const char* what;
        bool releaseKeys;
    } cases[] = {
        { "no key held", true },
        { "direction OFF", false },
    };
    for (const auto& c : cases)
    {
        ArpHost host;
        for (int key : { 60, 64, 67 })
            host.press (key, 0);
        host.run (8000, 32);
        if (c.releaseKeys)
            for (int key : { 60, 64, 67 })
                host.release (key, 8000);
        else
            host.set (Role::Arpeg1Direction, off);
        host.run (16000, 32);
        if (c.releaseKeys)
            for (int key : { 60, 64, 67 })
                host.press (key, 16000);
        else
            host.set (Role::Arpeg1Direction, forward);
        host.run (26000, 32);

        const std::vector<Step> steps { { 0, 60 }, { 6000, 64 }, { 12000, -1 }, { 18000, 60 }, { 24000, 64 } };
        EXPECT_EQ (expectedLog (steps, 26000, 32), host.tavoLog) << c.what;
    }
}

TEST (ArpStepping, NoteAbove127IsASilentStepThatStillCuts)
{
    ArpHost host;
    host.set (Role::Arpeg1Octave, span36);
    host.press (100, 0);
    host.run (36000, 32);
    // 100, 112, 124, then 136 is skipped: 124 ends at that step, not after
    // its gate time at 24000.
    // clang-format off
    const std::vector<Step> steps { { 0, 100 },     { 6000, 112 },  { 12000, 124 },
                                    { 18000, -1 },  { 24000, 100 }, { 30000, 112 } };
    // clang-format on
    EXPECT_EQ (expectedLog (steps, 36000, 32), host.tavoLog);
}

TEST (ArpStepping, StoppedTransportTakesNoStepsButEndsTheNote)
{
    const struct
    {
        const char* what;
        int64_t stopAt;
        std::vector<Step> steps;
    } cases[] = {
        { "stopped after the first step: the note lasts its quarter second", 3200, { { 0, 60 } } },
        { "stopped from the start", 0, {} },
    };
    for (const auto& c : cases)
    {
        ArpHost host;
        host.press (60, 0);
        host.run (c.stopAt, 32);
        host.head.playing = false;
        host.run (40000, 32);
        EXPECT_EQ (expectedLog (c.steps, 40000, 32), host.tavoLog) << c.what;
    }
}

TEST (ArpStepping, OwnClockWithoutAHostBeatPositionCountsSubBlocksOfLongBlocks)
{
    // No host position, or one without beats whether the transport plays
    // or not: the own clock, ClockDivide 64. In 512-sample blocks of sixteen
    // sub-blocks the steps still come every 1500 samples from the key.
    const struct
    {
        const char* what;
        bool hasPosition;
        bool playing;
    } cases[] = {
        { "no position", false, false },
        { "playing without beats", true, true },
        { "stopped without beats", true, false },
    };
    for (const auto& c : cases)
    {
        ArpHost host;
        host.head.hasPosition = c.hasPosition;
        host.head.hasPpq = false;
        host.head.playing = c.playing;
        host.set (Role::Arpeg1ClockDivide, div64);
        host.press (60, 0);
        host.press (64, 0);
        host.run (20480, 512);
        EXPECT_EQ (expectedLog (regularSteps (0, 1500, 20480, { 60, 64 }), 20480, 512), host.tavoLog) << c.what;
    }
}

TEST (ArpStepping, OwnClockRunsWhileKeysAreHeldAndRestartsAtBeatZero)
{
    // No host position, ClockDivide 64 (1500 samples a step), latched.
    // Keys go down on the last sample of a 32-sample block, so a clock
    // started at the key itself would put every later step in the next
    // block.
    ArpHost host;
    host.head.hasPosition = false;
    host.set (Role::Arpeg1ClockDivide, div64);
    host.set (Role::Arpeg1Latch, 1);
    host.press (60, 1023);
    host.release (60, 7000);
    host.press (64, 30015);
    host.run (36000, 32);

    // Steps from 992 until the release is handled at 6976; the latched
    // list then stands still; E replaces it and restarts the clock at 29984.
    std::vector<Step> steps = regularSteps (992, 1500, 6976, { 60 });
    for (const auto& s : regularSteps (29984, 1500, 36000, { 64 }))
        steps.push_back (s);
    EXPECT_EQ (expectedLog (steps, 36000, 32), host.tavoLog);
}

TEST (ArpStepping, HostLoopingBackTakesAStep)
{
    // ClockDivide 1: a step every four beats. From ppq 7.75 the step at beat
    // 8 comes after 6000 samples; the loop back to 0 at 20000 is step 0.
    ArpHost host;
    host.set (Role::Arpeg1ClockDivide, div1);
    for (int key : { 60, 64, 67 })
        host.press (key, 0);
    host.jumpTo (7.75);
    host.run (20000, 32);
    host.jumpTo (0.0);
    host.run (40000, 32);
    EXPECT_EQ (expectedLog ({ { 0, 60 }, { 6000, 64 }, { 20000, 67 } }, 40000, 32), host.tavoLog);
}

TEST (ArpStepping, PositionJustShortOfAStepBoundary)
{
    // Gate 4 alone opens step 3 (ppq 0.75 at ClockDivide 16).
    const struct
    {
        double ppq;
        bool plays;
    } cases[] = {
        { 0.75 - 1.25e-10, true }, // 2.9999999995 steps
        { 0.75 - 5.0e-10, false }, // 2.999999998 steps
        { 0.75, true },
    };
    for (const auto& c : cases)
    {
        ArpHost host;
        host.gates ({ 4 });
        host.press (60, 0);
        host.jumpTo (c.ppq);
        host.run (1, 1);
        EXPECT_EQ (c.plays, ! host.tavoLog.empty()) << c.ppq;
    }
}

TEST (ArpStepping, KeyAndArpeggioNoteOfTheSamePitchAreApart)
{
    ArpHost host;
    host.press (60, 0);
    host.run (1024, 32);
    EXPECT_TRUE (keySounds (host.processor, 60));
    EXPECT_TRUE (keySounds (host.processor, 188));

    host.release (60, 1024);
    host.run (2048, 32);
    EXPECT_FALSE (keySounds (host.processor, 60));
    EXPECT_TRUE (keySounds (host.processor, 188)) << "releasing the key leaves the arpeggio note";

    host.run (7040, 32);
    EXPECT_FALSE (keySounds (host.processor, 188)) << "the next step, with no key held, ends it";
    EXPECT_EQ (expectedLog ({ { 0, 60 }, { 6000, -1 } }, 7040, 32), host.tavoLog);
}

TEST (ArpStepping, EachArpeggiatorReadsItsOwnSettingsAndPlaysItsOwnEngine)
{
    // First: ClockDivide 16, clocked. Second: ClockDivide 64 with gate 2
    // alone open, so it plays steps 1 and 17.
    ArpHost host;
    host.set (Role::Arpeg2Direction, forward);
    host.set (Role::Arpeg2Octave, span12);
    host.set (Role::Arpeg2ClockDivide, div64);
    host.gates ({ 2 }, true);
    host.press (60, 0);
    host.run (30000, 32);

    EXPECT_EQ (expectedLog (regularSteps (0, 6000, 30000, { 60 }), 30000, 32), host.tavoLog);
    EXPECT_EQ (expectedLog ({ { 1500, 60 }, { 25500, 72 } }, 30000, 32), host.pluckLog);

    ArpHost second;
    second.set (Role::Arpeg1Direction, off);
    second.set (Role::Arpeg2Direction, forward);
    second.set (Role::Arpeg2GateOnOff, 0);
    second.press (60, 0);
    second.run (1000, 32);
    EXPECT_TRUE (second.tavoLog.empty()) << "the first arpeggiator is off";
    EXPECT_EQ (expectedLog ({ { 0, 60 } }, 1000, 32), second.pluckLog);
}

TEST (ArpStepping, SteadyPlayingDoesNotAllocate)
{
    const struct
    {
        const char* what;
        bool hasPosition;
    } cases[] = {
        { "host clock", true },
        { "own clock", false },
    };
    for (const auto& c : cases)
    {
        ArpHost host;
        host.head.hasPosition = c.hasPosition;
        for (int slot : { Role::Arpeg1Direction, Role::Arpeg2Direction })
            host.set (slot, fwdBack2);
        for (int slot : { Role::Arpeg1Octave, Role::Arpeg2Octave })
            host.set (slot, span36);
        for (int slot : { Role::Arpeg1ClockDivide, Role::Arpeg2ClockDivide })
            host.set (slot, div64);
        for (bool second : { false, true })
            host.gates ({ 1, 2, 3, 5, 8, 13, 14, 16 }, second);
        for (int key : { 60, 64, 67, 71, 74, 110 })
            host.press (key, 0);
        host.run (48000, 512);

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        const double blockBeats = 512 * 120.0 / 60.0 / rate;
        const auto startsBefore = inside (host.processor).tavo.part.ageCounter;
        AllocationScope scope;
        for (int b = 0; b < 200; ++b)
        {
            host.head.ppq += blockBeats;
            host.processor.processBlock (buffer, midi);
        }
        EXPECT_EQ (0u, scope.allocations()) << c.what;
        EXPECT_GT (inside (host.processor).tavo.part.ageCounter - startsBefore, 20u) << c.what << ": the arpeggiator played";
    }
}

// A block renders its voices in as few calls as its MIDI and arpeggiator
// notes allow; a message at every sub-block's start (a controller that
// changes nothing) makes it render them sub-block by sub-block. Every note
// and controller must meet the voices at its own sub-block either way, so
// both voice buses must come out alike.
TEST (ArpStepping, VoicesPlayAlikeInOneCallOrOnePerSubBlock)
{
    const auto play = [] (bool callPerSubBlock) {
        ArpHost host;
        inside (host.processor).modRandom.setSeed (4242);
        for (auto& voice : inside (host.processor).tavo.part.voices)
            voice.rng.setSeed (77);
        host.set (Role::Arpeg2Direction, back);
        host.set (Role::Arpeg2ClockDivide, div32);
        host.set (Role::Arpeg2GateOnOff, 0);
        host.set (Role::Osc2Sustain, 10.0f);
        host.press (60, 0);
        host.press (64, 700);
        host.press (67, 3001);
        host.pending.push_back ({ 5000, juce::MidiMessage::pitchWheel (1, 12000) });
        host.release (64, 9000);
        host.press (48, 15013);
        if (callPerSubBlock)
            for (int64_t at = 0; at < 20000; at += 32)
                host.pending.push_back ({ at, juce::MidiMessage::controllerEvent (1, 85, 0) });
        host.run (20000, 256);
        return std::make_pair (host.tavoBus, host.pluckBus);
    };
    const auto perSubBlock = play (true);
    const auto fewest = play (false);
    EXPECT_EQ (perSubBlock.first, fewest.first);
    EXPECT_EQ (perSubBlock.second, fewest.second);
    const auto sounds = [] (const std::vector<float>& bus) {
        return std::any_of (bus.begin(), bus.end(), [] (float x) { return x != 0.0f; });
    };
    EXPECT_TRUE (sounds (fewest.first) && sounds (fewest.second));
}

// At 72000 BPM and ClockDivide 16 a step comes every 10 samples, so most
// arpeggio notes end in the sub-block that starts them: each still holds
// its gate through that sub-block and releases at the start of the next.
TEST (ArpStepping, NotesShorterThanASubBlockHoldThroughIt)
{
    ArpHost host;
    host.head.bpm = 72000.0;
    host.press (60, 0);

    const auto gatedArpNotes = [&host] {
        const auto& voices = inside (host.processor).tavo.part.voices;
        return std::count_if (voices.begin(), voices.end(),
                              [] (const auto& v) { return v.active && v.gate && v.note >= 128; });
    };
    host.run (32, 32);
    EXPECT_EQ (4, gatedArpNotes()) << "steps at 0, 10, 20 and 30";
    host.run (64, 32);
    EXPECT_EQ (3, gatedArpNotes()) << "steps at 40, 50 and 60; the first sub-block's notes released";
    EXPECT_TRUE (keySounds (host.processor, 60));
}
