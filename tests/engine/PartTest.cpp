/*
 * Tests of the Part voice pool over two voice types, a 12-voice TavoVoice pool and a 6-voice
 * PluckVoice pool. They check which voice each key takes, how held and released voices are stolen,
 * the mono held list and its returns, glide sources, note-offs that wait for the end of their
 * note's first slice, reset, and that playing allocates nothing. Key sequences are built from
 * KeyEvent helpers, sent by play() and checked by expectVoices() against VoiceView lists. By
 * default each note-off goes through laterNoteOff, which ends the slice first so that the release
 * happens at once.
 */
#include "AllocationCounter.h"
#include "TavoSignals.h"
#include "engine/Part.h"
#include "engine/PluckVoice.h"
#include "engine/TavoVoice.h"
#include "engine/WaveBank.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Dulo;

namespace
{
// A note-off in a later slice than the note-ons before it, which acts at
// once: the pool's tests of voice choice, mono and glide play one event a
// slice.
template <typename Pool, typename State>
void laterNoteOff (Pool& pool, int note, const State& state, bool mono, bool retrigger)
{
    // Ending the slice first takes the note-off out of its note's first slice, so it releases now
    // instead of waiting for the next nextSlice, as ANoteOffWaitsForTheEndOfItsNotesFirstSlice
    // shows.
    pool.nextSlice (state, retrigger);
    pool.noteOff (note, state, mono, retrigger);
}

// One key event as the processor passes it, with the block's mono flag.
struct KeyEvent
{
    bool down;
    int note;
    float velocity;
    // The mono flag rides on each event rather than on the pool, so one sequence can mix poly and
    // mono events, as the poly-to-mono scenarios do.
    bool mono;
};

// Velocity defaults to full. A note-off's velocity of 0 is never passed on, because play() calls
// noteOff without a velocity.
KeyEvent on (int note, float velocity = 1.0f) { return { true, note, velocity, false }; }
KeyEvent off (int note) { return { false, note, 0.0f, false }; }
KeyEvent monoOn (int note, float velocity = 1.0f) { return { true, note, velocity, true }; }
KeyEvent monoOff (int note) { return { false, note, 0.0f, true }; }

// Takes the left list by value so it can be extended and returned, letting tables write keysDown
// (40, 12) + std::vector { on (70) }.
std::vector<KeyEvent> operator+ (std::vector<KeyEvent> a, const std::vector<KeyEvent>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// Poly note-ons for count rising notes from first. For example, keysDown (40, 12) presses 40 to
// 51, one per voice of a 12-voice pool, so voice i ends up holding 40 + i.
std::vector<KeyEvent> keysDown (int first, int count)
{
    std::vector<KeyEvent> keys;
    for (int n = first; n < first + count; ++n)
        keys.push_back (on (n));
    return keys;
}

// What one voice should be doing after a scenario.
struct VoiceView
{
    int index;
    bool active;
    int note;
    bool gate;
};

// The -1 note of idle is never compared, because expectVoices checks note and gate only for views
// that expect an active voice.
VoiceView held (int index, int note) { return { index, true, note, true }; }
VoiceView released (int index, int note) { return { index, true, note, false }; }
VoiceView idle (int index) { return { index, false, -1, false }; }

// Sends the keys: by default each note-off in a later slice than the
// note-ons before it (laterNoteOff), with `oneSlice` all in the present one.
template <typename PartType, typename State>
void play (PartType& part, const std::vector<KeyEvent>& keys, const State& state, bool retrigger, bool oneSlice = false)
{
    for (const auto& k : keys)
    {
        // Note-ons always go straight to the part. Only note-offs choose between the present slice
        // and laterNoteOff.
        if (k.down)
            part.noteOn (k.note, k.velocity, state, k.mono, retrigger);
        else if (oneSlice)
            part.noteOff (k.note, state, k.mono, retrigger);
        else
            laterNoteOff (part, k.note, state, k.mono, retrigger);
    }
}

// Checks only the listed voices, so a voice left out of a view list may be in any state.
template <typename PartType>
void expectVoices (const PartType& part, const std::vector<VoiceView>& views, const char* what)
{
    for (const auto& view : views)
    {
        const auto& v = part.voices[(size_t) view.index];
        EXPECT_EQ (view.active, (bool) v.active) << what << ": voice " << view.index;
        if (view.active)
        {
            EXPECT_EQ (view.note, v.note) << what << ": voice " << view.index;
            EXPECT_EQ (view.gate, (bool) v.gate) << what << ": voice " << view.index;
        }
    }
}

// Heap allocations made by 20000 random key events, keys and arpeggiator
// notes, in poly and mono phases, with every active voice rendering 32
// samples after each event.
template <typename PartType, typename State>
size_t allocationsOfRandomPlaying (PartType& part, const State& state, int seed)
{
    // Seeded, so every run plays the same 20000 events.
    juce::Random random (seed);
    std::vector<float> out (32, 0.0f);
    // The scratch buffer out is sized before the scope opens, so its own allocation falls outside
    // what is counted.
    AllocationScope scope;
    for (int n = 0; n < 20000; ++n)
    {
        // Integer division by 2000 makes runs of 2000 events: events 0 to 1999 are poly, 2000 to
        // 3999 are mono, and so on, giving five poly and five mono runs.
        const bool mono = (n / 2000) % 2 == 1;
        const bool retrigger = random.nextBool();
        // Notes range from 36 to 75. One draw in four adds 128, the offset the scenarios use for
        // arpeggiator notes, so keys and arpeggiator notes of the same pitch get mixed.
        const int note = 36 + random.nextInt (40) + (random.nextInt (4) == 0 ? 128 : 0);
        if (random.nextBool())
            part.noteOn (note, random.nextFloat(), state, mono, retrigger);
        else
            laterNoteOff (part, note, state, mono, retrigger);
        // Rendering 32 samples after each event moves envelopes and glides along between events,
        // so voices get released, freed and reused during the run.
        for (auto& v : part.voices)
            if (v.active)
                v.render (out.data(), 0, 32, state);
    }
    return scope.allocations();
}

struct Scenario
{
    const char* what;
    bool retrigger;
    std::vector<KeyEvent> keys;
    std::vector<VoiceView> voices;
    // Compared whole against pool.heldNotes, so both the order and any leftover notes matter.
    std::vector<int32_t> heldNotes;
};

class TavoPartTest : public ::testing::Test
{
protected:
    // Builds the wave bank once before the suite's tests, so its setup never happens inside a test
    // or an allocation scope.
    static void SetUpTestSuite() { WaveBank::get(); }

    // The rendered samples are thrown away; only the changes to each voice's state matter to the
    // tests.
    void renderAll (int samples)
    {
        std::vector<float> out ((size_t) samples, 0.0f);
        for (auto& v : part.voices)
            if (v.active)
                v.render (out.data(), 0, samples, state);
    }

    // state is built from signals, so signals has to be declared first, since members are
    // initialised in declaration order.
    TavoSignals signals { 48000 };
    TavoState state = signals.state (48000.0);
    Part<TavoVoice, 12> part;
};
} // namespace

TEST_F (TavoPartTest, Scenarios)
{
    // clang-format off
    const Scenario scenarios[] = {
        { "poly: idle voices in index order", false,
          { on (60), on (64), on (67) },
          { held (0, 60), held (1, 64), held (2, 67), idle (3) }, {} },
        { "poly: the same key twice sounds twice and one note-off releases both", false,
          { on (60), on (60), off (60) },
          { released (0, 60), released (1, 60), idle (2) }, {} },
        { "poly: a note-off releases only its own note", false,
          { on (60), on (64), off (64), off (70) },
          { held (0, 60), released (1, 64) }, {} },
        { "poly: with every voice held the oldest is stolen", false,
          keysDown (40, 12) + std::vector { on (70) },
          { held (0, 70), held (1, 41), held (11, 51) }, {} },
        { "poly: the oldest released voice is stolen before an older held one", false,
          keysDown (40, 12) + std::vector { off (47), off (45), on (70) },
          { held (0, 40), held (5, 70), released (7, 47) }, {} },
        { "poly: a released voice still sounding is not idle", false,
          { on (60), off (60), on (62) },
          { released (0, 60), held (1, 62) }, {} },
        { "a key and an arpeggiator note of the same pitch stay apart", false,
          { on (60), on (60 + 128), off (60) },
          { released (0, 60), held (1, 60 + 128) }, {} },
        { "mono: a second key moves voice 0 only", false,
          { monoOn (60), monoOn (64) },
          { held (0, 64), idle (1) }, { 60, 64 } },
        { "mono: releasing the sounding key returns to the last one held", false,
          { monoOn (60), monoOn (64), monoOn (67), monoOff (67) },
          { held (0, 64), idle (1) }, { 60, 64 } },
        { "mono: releasing a held key that does not sound only forgets it", false,
          { monoOn (60), monoOn (64), monoOff (60) },
          { held (0, 64) }, { 64 } },
        { "mono: releasing the last key releases the voice", true,
          { monoOn (60), monoOn (64), monoOff (60), monoOff (64) },
          { released (0, 64) }, {} },
        { "mono: a key pressed again moves to the end of the held list", false,
          { monoOn (60), monoOn (64), monoOn (60), monoOff (60) },
          { held (0, 64) }, { 64 } },
        { "poly to mono: the other voices keep their gates through mono note-offs", false,
          { on (60), on (64), monoOn (67), monoOff (64), monoOff (67) },
          { released (0, 67), held (1, 64) }, {} },
        { "keys released in poly mode stay in the mono held list", false,
          { monoOn (60), off (60) },
          { released (0, 60) }, { 60 } },
    };
    // clang-format on

    for (const auto& s : scenarios)
    {
        // A fresh pool per scenario, so stamps, the held list and the glide source never carry
        // over from one scenario into the next.
        Part<TavoVoice, 12> pool;
        play (pool, s.keys, state, s.retrigger);
        expectVoices (pool, s.voices, s.what);
        EXPECT_EQ (s.heldNotes, pool.heldNotes) << s.what;
    }
}

TEST_F (TavoPartTest, StealingTiesGoToTheLowerIndex)
{
    // Every voice is active, held and stamped 9. Voices 4 and 7 then share the lowest stamp, 3, so
    // the oldest held voice is a tie, and the tie goes to index 4.
    for (auto& v : part.voices)
    {
        v.active = 1;
        v.gate = 1;
        v.stamp = 9;
    }
    part.voices[4].stamp = 3;
    part.voices[7].stamp = 3;
    EXPECT_EQ (4, part.chooseVoice());

    // Voice 9 is released and carries the newest stamp, 100, yet it still wins over the older held
    // voices.
    part.voices[9].gate = 0;
    part.voices[9].stamp = 100;
    EXPECT_EQ (9, part.chooseVoice()) << "released beats held, whatever the age";
}

TEST_F (TavoPartTest, MonoLegatoKeepsTheEnvelopeAndRetriggerRestartsIt)
{
    for (const bool retrigger : { false, true })
    {
        SCOPED_TRACE (retrigger ? "retrigger" : "legato");
        Part<TavoVoice, 12> pool;
        auto& v = pool.voices[0];
        // With these decay and sustain settings, the envelope is still in decay after 4000
        // samples, as the ASSERT requires, so a restart to attack can be told apart from legato.
        state.decay = 3.0f;
        state.sustain = 5.0f;

        pool.noteOn (60, 1.0f, state, true, retrigger);
        std::vector<float> out (4000, 0.0f);
        v.render (out.data(), 0, 4000, state);
        ASSERT_EQ (Envelope::decay, v.env.stage);

        pool.noteOn (64, 1.0f, state, true, retrigger);
        EXPECT_EQ (retrigger ? Envelope::attack : Envelope::decay, v.env.stage);
        v.render (out.data(), 0, 4000, state);

        // Returning to the held 60 follows the same rule as a new key: the stage is kept in legato
        // and reset to attack with retrigger.
        laterNoteOff (pool, 64, state, true, retrigger);
        EXPECT_EQ (60, v.note);
        EXPECT_EQ (retrigger ? Envelope::attack : Envelope::decay, v.env.stage);
    }
}

TEST_F (TavoPartTest, MonoRestartsAVoiceWhoseKeyWasReleasedInPolyMode)
{
    // The mono note-on puts 60 on the held list. The poly note-off releases the voice but leaves
    // 60 listed, so the next mono key finds a released voice, and that voice restarts rather than
    // playing legato.
    part.noteOn (60, 1.0f, state, true, false);
    renderAll (3000);
    laterNoteOff (part, 60, state, false, false);
    ASSERT_EQ (Envelope::release, part.voices[0].env.stage);
    ASSERT_EQ ((std::vector<int32_t> { 60 }), part.heldNotes);

    part.noteOn (64, 1.0f, state, true, false);
    EXPECT_EQ (Envelope::attack, part.voices[0].env.stage) << "a released voice is not played legato";
}

TEST_F (TavoPartTest, MonoRepeatedKeyIsLegatoWithoutRetrigger)
{
    part.noteOn (60, 1.0f, state, true, false);
    renderAll (3000);
    const auto stage = part.voices[0].env.stage;
    part.noteOn (60, 1.0f, state, true, false);
    EXPECT_EQ (stage, part.voices[0].env.stage);
}

TEST_F (TavoPartTest, MonoReturnPlaysWithTheLatestVelocity)
{
    state.velocityDepth = 10.0f;
    // Returning from 64 to 60 uses the last key's velocity, 0.9, not the 0.2 that 60 was pressed
    // with. Both targetGain and heldVelocity carry it.
    part.noteOn (60, 0.2f, state, true, true);
    part.noteOn (64, 0.9f, state, true, true);
    renderAll (500);
    laterNoteOff (part, 64, state, true, true);
    EXPECT_EQ (60, part.voices[0].note);
    EXPECT_FLOAT_EQ (0.9f, part.voices[0].targetGain);
    EXPECT_EQ (0.9f, part.heldVelocity);
}

TEST_F (TavoPartTest, GlideSources)
{
    state.portamento = 5.0f;

    // The first note of a pool has no source; the next poly note glides
    // from the last note's pitch.
    part.noteOn (60, 1.0f, state, false, false);
    EXPECT_EQ (notePitch (60), part.voices[0].pitch);
    part.noteOn (72, 1.0f, state, false, false);
    // The second voice starts at the previous note's pitch, 60, and lastPitch moves on to 72,
    // ready to be the next glide source.
    EXPECT_EQ (notePitch (60), part.voices[1].pitch);
    EXPECT_EQ (notePitch (72), part.lastPitch);

    // Mono glides from where the sounding voice is now.
    Part<TavoVoice, 12> mono;
    mono.noteOn (60, 1.0f, state, true, false);
    mono.noteOn (72, 1.0f, state, true, false);
    std::vector<float> out (100, 0.0f);
    mono.voices[0].render (out.data(), 0, 100, state);
    // After 100 samples the glide from 60 to 72 is part way. The next mono note starts from that
    // in-between pitch, not from 72.
    const float between = mono.voices[0].pitch;
    ASSERT_GT (between, notePitch (60));
    ASSERT_LT (between, notePitch (72));
    mono.noteOn (67, 1.0f, state, true, false);
    EXPECT_EQ (between, mono.voices[0].pitch);
}

namespace
{
// Keys of one slice, sent as a slicing caller sends them, then what the
// voices do within the slice and after nextSlice() ends it.
struct SliceScenario
{
    const char* what;
    bool retrigger;
    std::vector<KeyEvent> earlierSlice;
    std::vector<KeyEvent> slice;
    std::vector<VoiceView> during;
    std::vector<VoiceView> after;
};
} // namespace

TEST_F (TavoPartTest, ANoteOffWaitsForTheEndOfItsNotesFirstSlice)
{
    // clang-format off
    const SliceScenario cases[] = {
        { "poly: on and off in one slice", false, {}, { on (60), off (60) }, { held (0, 60) }, { released (0, 60) } },
        { "poly: off a slice later acts at once", false, { on (60) }, { off (60) }, { released (0, 60) },
          { released (0, 60) } },
        { "poly: only the voice started in the slice waits", false, { on (60) }, { on (60), off (60) },
          { released (0, 60), held (1, 60) }, { released (0, 60), released (1, 60) } },
        { "poly: the key again takes a new voice, which holds", false, {}, { on (60), off (60), on (60) },
          { held (0, 60), held (1, 60) }, { released (0, 60), held (1, 60) } },
        { "poly: a steal of the waiting voice cancels its release", false, {},
          std::vector<KeyEvent> { on (60), off (60) } + keysDown (40, 11) + std::vector<KeyEvent> { on (70) },
          { held (0, 70), held (11, 50) }, { held (0, 70), held (11, 50) } },
        { "mono: on and off in one slice", false, {}, { monoOn (60), monoOff (60) }, { held (0, 60) },
          { released (0, 60) } },
        { "mono: a short legato note returns to the held key", false, { monoOn (60) }, { monoOn (64), monoOff (64) },
          { held (0, 64) }, { held (0, 60) } },
        { "mono retrigger: a short note returns to the held key", true, { monoOn (60) },
          { monoOn (64), monoOff (64) }, { held (0, 64) }, { held (0, 60) } },
        { "mono: a next key in the slice cancels the wait", false, {}, { monoOn (60), monoOff (60), monoOn (64) },
          { held (0, 64) }, { held (0, 64) } },
        { "mono: the key again in the slice holds", false, {}, { monoOn (60), monoOff (60), monoOn (60) },
          { held (0, 60) }, { held (0, 60) } },
        { "mono: another key's off does not wait", false, { monoOn (60) }, { monoOn (64), monoOff (60) },
          { held (0, 64) }, { held (0, 64) } },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        Part<TavoVoice, 12> pool;
        // oneSlice is set, so each note-off goes straight to noteOff in the present slice instead
        // of through laterNoteOff's nextSlice.
        play (pool, c.earlierSlice, state, c.retrigger, true);
        pool.nextSlice (state, c.retrigger);
        play (pool, c.slice, state, c.retrigger, true);
        expectVoices (pool, c.during, c.what);
        pool.nextSlice (state, c.retrigger);
        expectVoices (pool, c.after, c.what);
        // Once the slice has ended, no case leaves an ending waiting.
        EXPECT_FALSE (pool.endingsWaiting()) << c.what;
    }
}

TEST_F (TavoPartTest, EndingsWaitOnlyUntilTheSliceEndsOrAReset)
{
    part.noteOn (60, 1.0f, state, false, false);
    // A note-on alone leaves nothing waiting; only its note-off in the same slice does. Reset
    // drops that wait, so the following nextSlice finds voice 0 already inactive.
    EXPECT_FALSE (part.endingsWaiting()) << "a start alone needs no render";
    part.noteOff (60, state, false, false);
    EXPECT_TRUE (part.endingsWaiting());
    part.reset();
    EXPECT_FALSE (part.endingsWaiting());
    part.nextSlice (state, false);
    EXPECT_FALSE (part.voices[0].active);

    part.noteOn (62, 1.0f, state, false, false);
    laterNoteOff (part, 62, state, false, false);
    EXPECT_FALSE (part.voices[0].gate) << "a note-off in a later slice acts at once";
}

// Unlike allocationsOfRandomPlaying, note-offs go straight to noteOff, and a slice ends only on
// about one event in three, so endings often wait across several events before nextSlice handles
// them.
TEST_F (TavoPartTest, SlicedPlayingAllocatesNothing)
{
    juce::Random random (3);
    std::vector<float> out (32, 0.0f);
    AllocationScope scope;
    for (int n = 0; n < 20000; ++n)
    {
        const bool mono = (n / 2000) % 2 == 1;
        const int note = 36 + random.nextInt (40);
        if (random.nextBool())
            part.noteOn (note, 1.0f, state, mono, false);
        else
            part.noteOff (note, state, mono, false);
        if (random.nextInt (3) == 0)
        {
            for (auto& v : part.voices)
                if (v.active)
                    v.render (out.data(), 0, 32, state);
            part.nextSlice (state, false);
        }
    }
    EXPECT_EQ (0u, scope.allocations());
}

TEST_F (TavoPartTest, StampsCountNoteOnsAndMonoNoteOffsLeaveThem)
{
    // Two mono note-ons set the counter to 1 and then 2, and voice 0 takes stamp 2. The note-off
    // that returns to 60 stamps nothing, and it leaves lastPitch at 64's pitch and heldVelocity at
    // 0.7.
    part.noteOn (60, 0.5f, state, true, false);
    part.noteOn (64, 0.7f, state, true, false);
    EXPECT_EQ (2u, part.ageCounter);
    EXPECT_EQ (2u, part.voices[0].stamp);

    laterNoteOff (part, 64, state, true, false);
    EXPECT_EQ (2u, part.ageCounter);
    EXPECT_EQ (2u, part.voices[0].stamp);
    EXPECT_EQ (notePitch (64), part.lastPitch);
    EXPECT_EQ (0.7f, part.heldVelocity);
}

TEST_F (TavoPartTest, ResetSilencesEveryVoiceAndForgetsTheKeys)
{
    part.noteOn (60, 1.0f, state, true, false);
    part.noteOn (64, 1.0f, state, false, false);
    renderAll (1000);

    part.reset();
    for (const auto& v : part.voices)
    {
        EXPECT_FALSE (v.active);
        EXPECT_EQ (Envelope::idle, v.env.stage);
        EXPECT_EQ (0.0f, v.env.level);
    }
    EXPECT_TRUE (part.heldNotes.empty());
    EXPECT_EQ (-100.0f, part.lastPitch);
    // Two note-ons ran before the reset, so the counter stays at 2 rather than going back to zero.
    EXPECT_EQ (2u, part.ageCounter) << "stamps go on counting";
}

TEST_F (TavoPartTest, PlayingAllocatesNothing)
{
    EXPECT_EQ (0u, allocationsOfRandomPlaying (part, state, 11));
}

namespace
{
class PluckPartTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { WaveBank::get(); }

    // Fills the exciter with 44100 seeded noise values in [-1, 1), points vibrato and harmonics at
    // the silent buffer, and prepares every voice at 44.1 kHz before any test plays. The buffers
    // are members, so the pointers stay valid for the whole test.
    PluckPartTest()
    {
        juce::Random random (5);
        for (auto& x : exciter)
            x = random.nextFloat() * 2.0f - 1.0f;
        state.sampleRate = 44100.0;
        state.vibrato = { silence.data(), 0.0f };
        state.exciter = exciter.data();
        state.harmonics = silence.data();
        for (auto& v : part.voices)
            v.prepare (state.sampleRate);
    }

    void renderAll (int samples)
    {
        std::vector<float> out ((size_t) samples, 0.0f);
        for (auto& v : part.voices)
            if (v.active)
                v.render (out.data(), 0, samples, state);
    }

    // 4 ms at 44.1 kHz
    static constexpr int fadeLength = 176;

    std::vector<float> silence = std::vector<float> (44100, 0.0f);
    std::vector<float> exciter = std::vector<float> (44100, 0.0f);
    PluckState state;
    Part<PluckVoice, 6> part;
};
} // namespace

// Six keys fill all six voices, so on (70) steals voice 0. Its waiting note glides from notePitch
// (45), the last note pressed. In mono retrigger the glide source is the sounding note's pitch,
// 60. pendingNote and pendingGlide are only compared when a fade is running, so the -1 and -100 in
// the other rows are never checked.
TEST_F (PluckPartTest, WhatEachKeySequenceLeavesOnTheFirstVoice)
{
    // clang-format off
    const struct
    {
        const char* what;
        bool retrigger;
        std::vector<KeyEvent> keys;
        int note, fadeCount, pendingNote;
        float pendingGlide;
    } cases[] = {
        { "poly: an idle voice starts at once", false, { on (60) }, 60, 0, -1, -100.0f },
        { "poly: a stolen sounding voice fades before its note", false,
          keysDown (40, 6) + std::vector { on (70) }, 70, fadeLength, 70, notePitch (45) },
        { "mono legato: the voice is retargeted", false, { monoOn (60), monoOn (64) }, 64, 0, -1, -100.0f },
        { "mono retrigger: a sounding voice fades first", true,
          { monoOn (60), monoOn (64) }, 64, fadeLength, 64, notePitch (60) },
        { "mono retrigger: a key during the fade replaces the waiting note", true,
          { monoOn (60), monoOn (64), monoOn (67) }, 67, fadeLength, 67, notePitch (60) },
        { "mono retrigger: a return during the fade replaces the waiting note", true,
          { monoOn (60), monoOn (64), monoOff (64) }, 60, fadeLength, 60, notePitch (60) },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        // Each pool is prepared at the fixture's sample rate, as the fixture's own part is in its
        // constructor.
        Part<PluckVoice, 6> pool;
        for (auto& v : pool.voices)
            v.prepare (state.sampleRate);
        play (pool, c.keys, state, c.retrigger);
        const auto& v = pool.voices[0];
        EXPECT_TRUE (v.active) << c.what;
        EXPECT_TRUE (v.gate) << c.what;
        EXPECT_EQ (c.note, v.note) << c.what;
        EXPECT_EQ (c.fadeCount, v.fadeCount) << c.what;
        if (c.fadeCount > 0)
        {
            EXPECT_EQ (c.fadeCount, v.fadeLength) << c.what;
            EXPECT_EQ (c.pendingNote, v.pendingNote) << c.what;
            EXPECT_EQ (c.pendingGlide, v.pendingGlide) << c.what;
            EXPECT_FALSE (v.pendingRelease) << c.what;
        }
    }
}

TEST_F (PluckPartTest, MonoLegatoRetargetsWithoutRestarting)
{
    state.portamento = 3.0f;
    part.noteOn (60, 1.0f, state, true, false);
    renderAll (1000);
    const auto& v = part.voices[0];
    const auto envelope = v.ampEnv;
    const float present = v.pitch;

    // The legato note only moves targetPitch. The present pitch, the envelope and the velocity of
    // 1.0 all stay as they were.
    part.noteOn (64, 0.3f, state, true, false);
    EXPECT_EQ (notePitch (64), v.targetPitch);
    EXPECT_EQ (present, v.pitch) << "glides from where it is";
    EXPECT_EQ (envelope.stage, v.ampEnv.stage);
    EXPECT_EQ (envelope.level, v.ampEnv.level);
    EXPECT_EQ (1.0f, v.velocity) << "legato keeps the first note's velocity";
}

TEST_F (PluckPartTest, TheWaitingNoteStartsWhenTheFadeEnds)
{
    // The sixth note fills the pool, and on (70) steals voice 0, which starts a fade of
    // fadeLength, 176 samples (4 ms of 44100 is 176.4). After 175 samples one sample remains, and
    // the 176th sample starts note 70 with its velocity of 0.5.
    play (part, keysDown (40, 6) + std::vector { on (70, 0.5f) }, state, false);
    auto& v = part.voices[0];
    renderAll (fadeLength - 1);
    EXPECT_EQ (1, v.fadeCount);
    renderAll (1);
    EXPECT_EQ (0, v.fadeCount);
    EXPECT_EQ (70, v.note);
    EXPECT_EQ (notePitch (70), v.targetPitch);
    EXPECT_EQ (0.5f, v.velocity);
    EXPECT_TRUE (v.active);
}

TEST_F (PluckPartTest, StealsDuringTheFadeReplaceTheWaitingNoteAndReleasesMarkIt)
{
    play (part, keysDown (40, 6) + std::vector { on (70) }, state, false);
    auto& v = part.voices[0];
    renderAll (10);
    // 10 rendered samples leave 176 - 10 = 166 samples of fade.
    ASSERT_EQ (fadeLength - 10, v.fadeCount);

    // A note-off for the waiting note only marks it.
    laterNoteOff (part, 70, state, false, false);
    EXPECT_TRUE (v.pendingRelease);
    EXPECT_FALSE (v.gate);
    EXPECT_EQ (fadeLength - 10, v.fadeCount);

    // Released, voice 0 is stolen first; the fade runs on.
    part.noteOn (72, 1.0f, state, false, false);
    EXPECT_EQ (72, v.pendingNote);
    EXPECT_FALSE (v.pendingRelease);
    EXPECT_TRUE (v.gate);
    EXPECT_EQ (fadeLength - 10, v.fadeCount);

    // Marked again, the waiting note starts when the fade ends, sounds one
    // slice and releases.
    laterNoteOff (part, 72, state, false, false);
    // The fade has 166 samples left, so note 72 starts on sample 165, and its slice ends subBlock
    // samples later. Rendering all but the last sample leaves the note in attack. The final sample
    // ends the slice, which applies the marked release.
    const int sliceEnd = fadeLength - 10 - 1 + subBlock; // the note starts on the fade's last sample
    std::vector<float> out ((size_t) sliceEnd, 0.0f);
    v.render (out.data(), 0, sliceEnd - 1, state);
    EXPECT_EQ (72, v.note);
    EXPECT_EQ (Envelope::attack, v.ampEnv.stage) << "one sample before the slice ends";
    v.render (out.data(), sliceEnd - 1, 1, state);
    EXPECT_TRUE (v.active);
    EXPECT_EQ (Envelope::release, v.ampEnv.stage);
}

TEST_F (PluckPartTest, ResetStopsFadesToo)
{
    play (part, keysDown (40, 6) + std::vector { on (70) }, state, false);
    // Reset is called while voice 0 is still mid-fade, so it must clear the fade count and the
    // waiting note along with the envelopes.
    part.reset();
    for (const auto& v : part.voices)
    {
        EXPECT_FALSE (v.active);
        EXPECT_EQ (0, v.fadeCount);
        EXPECT_EQ (Envelope::idle, v.ampEnv.stage);
    }
}

TEST_F (PluckPartTest, PlayingAllocatesNothing)
{
    EXPECT_EQ (0u, allocationsOfRandomPlaying (part, state, 13));
}

TEST_F (PluckPartTest, AFadingMonoVoiceKeepsItsWaitingNotesGlideSourceWhenLegato)
{
    state.portamento = 5.0f;
    auto& v = part.voices[0];

    // Legato from 48 to 60 leaves the voice gliding between them.
    part.noteOn (48, 1.0f, state, true, false);
    part.noteOn (60, 1.0f, state, true, false);
    renderAll (32);

    // A retriggered key fades the voice out, keeping the present pitch as
    // the waiting note's glide source, while the old note glides on.
    part.noteOn (64, 1.0f, state, true, true);
    // The retrigger copies the voice's present pitch into pendingGlide. The next 32 samples move
    // the old note on, so the pitch and the saved source differ from then on.
    const float source = v.pendingGlide;
    EXPECT_EQ (v.pitch, source);
    renderAll (32);
    ASSERT_NE (source, v.pitch);

    // Legato changes during the fade replace the waiting note only.
    part.noteOn (67, 1.0f, state, true, false);
    EXPECT_EQ (67, v.pendingNote);
    EXPECT_EQ (source, v.pendingGlide);
    laterNoteOff (part, 67, state, true, false);
    // Releasing 67 returns the waiting note to the held 64, and the saved glide source is left as
    // it was.
    EXPECT_EQ (64, v.pendingNote);
    EXPECT_EQ (source, v.pendingGlide);

    // A retriggered return glides from the present pitch instead.
    part.noteOn (67, 1.0f, state, true, false);
    // With retrigger, the return takes the voice's present pitch as its glide source, replacing
    // the saved one.
    laterNoteOff (part, 67, state, true, true);
    EXPECT_EQ (v.pitch, v.pendingGlide);
}
