#pragma once

#include <cstdint>
#include <vector>

namespace Dulo
{
// One engine's arpeggiator note lists: the keys held, in press order, and
// the notes to arpeggiate, a copy of the held keys unless latched. A latched
// list survives the release of its keys and is replaced when a key goes down
// with none held. The stepping fields are driven by the processor.
struct Arpeggiator
{
    struct Settings
    {
        int32_t direction = 0;   // 0 off, 1 forward, 2 back, 3..6 the back-and-forth patterns
        int32_t octaveSpan = 0;  // extra range in semitones: 0, 12, 24 or 36
        bool latch = false;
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

    // Room for more keys than hands can hold, so playing never allocates.
    Arpeggiator();

    void noteOn (int note, float velocity, const Settings& settings);

    // Drops every entry of the key from the held list; the note list is
    // left to the next step.
    void noteOff (int note);

    // Empties both lists and stops stepping.
    void reset() noexcept;
};
} // namespace Dulo
