#pragma once

#include <cstdint>
#include <vector>

namespace Dulo
{
// One engine's arpeggiator. Its note lists: the keys held, in press order,
// and the notes to arpeggiate, a copy of the held keys unless latched; a
// latched list survives the release of its keys and is replaced when a key
// goes down with none held.
//
// It steps on a clock of `Settings::div` steps per four beats: the host's
// beat position while its transport plays, or without a host position its
// own clock, which runs while keys are held and restarts at beat 0 after
// none were. A step whose gate position (step mod 16) is closed is skipped;
// any other ends the sounding note and starts the next entry of the step
// sequence (see ArpSequence), built afresh from the note list. A note
// sounds for a quarter second at most, whatever the tempo.
struct Arpeggiator
{
    struct Settings
    {
        int32_t direction = 0;  // 0 off, 1 forward, 2 back, 3..6 the back-and-forth patterns
        int32_t octaveSpan = 0; // extra range in semitones: 0, 12, 24 or 36
        bool latch = false;
        double div = 16.0;           // clock steps per four beats
        bool gated = false;          // the gate pattern applies
        uint16_t openGates = 0xffff; // bit k: gate position k + 1 lets its step through
    };

    // The host's clock over a block: the beat position of its sample 0.
    struct Clock
    {
        double ppq = 0.0;
        double beatsPerSample = 0.0;
        bool hasPosition = false;
        bool isPlaying = false;
    };

    // One note event of a sub-block, `sample` being its offset in it.
    struct Event
    {
        int32_t sample;
        int32_t note;
        float velocity;
        bool isOn;
    };

    struct Key
    {
        int32_t note;
        float velocity;

        bool operator== (const Key& other) const noexcept
        {
            return note == other.note && velocity == other.velocity;
        }
    };

    std::vector<Key> held;
    std::vector<Key> notes;
    int32_t stepIndex = 0;
    int32_t soundingNote = -1;
    double offCountdown = -1.0;
    int64_t lastStep = -1;
    double freePpq = 0.0;
    bool freeRunning = false;
    // The notes of the last sub-block stepped, in sample order.
    std::vector<Event> events;

    // Room for more keys and events than hands can play, so playing never
    // allocates.
    Arpeggiator();

    void noteOn (int note, float velocity, const Settings& settings);

    // Drops every entry of the key from the held list; the note list is
    // left to the next step.
    void noteOff (int note);

    // Empties both lists and stops stepping.
    void reset() noexcept;

    // As reset, and the clocks start over.
    void restart() noexcept;

    // The next step on the host's clock is taken even when it is the last
    // one taken (the transport has just started).
    void forgetLastStep() noexcept { lastStep = -1; }

    // Steps over the sub-block of `count` samples at `start` of the block,
    // leaving its notes in `events`.
    void step (const Clock& clock, int start, int count, double sampleRate, const Settings& settings);

    // Whether stepping over a block on this clock would change nothing and
    // play nothing: no note sounds or waits to be played, and nothing steps
    // it (the host's transport stands, or without a host position no key is
    // held and its own clock has stopped already).
    bool restsThrough (const Clock& clock) const noexcept;

private:
    bool staysOnLastStep (const Clock& clock, double base, int start, int count, double div) const noexcept;
    bool clockBase (const Clock& clock, int start, int count, double& base) noexcept;
    void takeStep (const Settings& settings, int i, double sampleRate);
    void countDown (int count);
};
} // namespace Dulo
