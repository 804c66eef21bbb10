#pragma once

#include "Arpeggiator.h"
#include "Part.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace Dulo
{
// One engine: a pool of N voices, its arpeggiator and the values its voices
// read this block (`state`, `settings`, both written once per block).
// Keys in the engine's range reach the arpeggiator and the pool; the
// arpeggiator's notes play in the pool above the keyboard's 0..127, as
// note + 128.
//
// A sub-block's events apply in two halves around the render up to its
// start: the arpeggiator hears the keys and steps first (it reads no voice),
// then the voices take the keys and the arpeggiator's notes (they read no
// arpeggiator). needsRender() says whether the second half has anything to
// apply to the voices.
struct EngineSettings
{
    bool mono = false;
    bool retrigger = false;
    float bendRange = 0.0f; // semitones at the wheel's end
    Arpeggiator::Settings arp;
};

// Adds the sounding voices' samples start .. start + count into bus, as
// their renders one after another would: the kind of voice renders them
// together (Voice::renderVoices).
template <typename Voice, size_t N, typename State>
void renderVoices (std::array<Voice, N>& voices, float* bus, int start, int count, const State& state) noexcept
{
    Voice* sounding[N];
    int numSounding = 0;
    for (auto& voice : voices)
        if (voice.active)
            sounding[numSounding++] = &voice;
    Voice::renderVoices (sounding, numSounding, bus, start, count, state);
}

template <typename Voice, int N>
struct Engine
{
    using Settings = EngineSettings;

    static constexpr int arpNoteOffset = 128;

    typename Voice::State state;
    Settings settings;
    Part<Voice, N> part;
    Arpeggiator arp;

    // Silent, with the arpeggiator's clocks started over. Allocates: call
    // before playback only.
    void prepare (double sampleRate)
    {
        for (auto& voice : part.voices)
            voice.prepare (sampleRate);
        part.reset();
        arp.restart();
    }

    // Every voice stops at once and the arpeggiator forgets its notes.
    void silence() noexcept
    {
        allOff();
        arpAllOff();
    }

    void arpKeyOn (int key, float velocity) { arp.noteOn (key, velocity, settings.arp); }
    void arpKeyOff (int key) { arp.noteOff (key); }
    void arpAllOff() noexcept { arp.reset(); }

    void stepArp (const Arpeggiator::Clock& clock, int start, int count, double sampleRate)
    {
        arp.step (clock, start, count, sampleRate, settings.arp);
    }

    bool needsRender() const noexcept { return part.endingsWaiting() || ! arp.events.empty(); }

    // Ends the slice of the last sub-block: its waiting note-offs apply.
    void endSlice() noexcept { part.nextSlice (state, settings.retrigger); }

    void keyOn (int key, float velocity) { part.noteOn (key, velocity, state, settings.mono, settings.retrigger); }
    void keyOff (int key) noexcept { part.noteOff (key, state, settings.mono, settings.retrigger); }
    void allOff() noexcept { part.reset(); }

    void playArpNotes()
    {
        for (const auto& e : arp.events)
        {
            if (e.isOn)
                keyOn (e.note + arpNoteOffset, e.velocity);
            else
                keyOff (e.note + arpNoteOffset);
        }
    }

    // The pitch wheel at -1 .. 1 bends every voice.
    void wheel (float position) noexcept { state.bend = settings.bendRange * position / 12.0f; }

    bool hasActiveVoice() const noexcept
    {
        return std::any_of (part.voices.begin(), part.voices.end(), [] (const Voice& v) { return v.active; });
    }

    // Whether a block without MIDI would leave the engine as it is: no voice
    // sounds, none waits for the slice to end, and the arpeggiator rests.
    bool restsThrough (const Arpeggiator::Clock& clock) const noexcept
    {
        return ! hasActiveVoice() && ! part.sliceMarked && arp.restsThrough (clock);
    }

    // Whether any voice has rendered since the block began.
    void beginBlock() noexcept { sounded = false; }
    bool soundedThisBlock() const noexcept { return sounded; }

    // Adds every sounding voice's samples start .. start + count into bus.
    void render (float* bus, int start, int count) noexcept
    {
        sounded = sounded || hasActiveVoice();
        renderVoices (part.voices, bus, start, count, state);
    }

private:
    bool sounded = false;
};
} // namespace Dulo
