#pragma once

#include "Pitch.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace Dulo
{
// A fixed pool of voices. Poly: a note takes the first idle voice, or steals
// one (released before held, then the oldest stamp, then the lower index).
// Mono: voice 0 plays the newest held key, legato unless retriggered, and
// returns to the last key still held when the sounding one is released.
// Note numbers are compared whole, so a key (0..127) and an arpeggiator
// note (key + 128) never release each other. A voice offers noteOn,
// monoNoteOn, returnTo, release and silence (see TavoVoice, PluckVoice), and
// the fields active, gate, note, stamp and pitch.
//
// Slices: the caller renders in slices and ends each one with nextSlice().
// A note-off that reaches a voice started in the present slice waits, and
// nextSlice() applies it (a release, or in mono the return to the last held
// key), so the voice renders the slice it starts in before it releases; a
// note-on that takes the voice again cancels the wait. Any other note-off
// acts at once.
template <typename Voice, int N>
struct Part
{
    // What a voice does when the present slice ends.
    enum class Ending : uint8_t
    {
        none,
        release,
        monoReturn
    };

    std::array<Voice, N> voices;
    std::vector<int32_t> heldNotes;
    float lastPitch = -100.0f; // glide source of the next note; -100 = none
    float heldVelocity = 1.0f; // velocity of the last mono note-on
    uint32_t ageCounter = 0;
    std::array<bool, N> startedInSlice {};
    std::array<Ending, N> endings {};
    bool sliceMarked = false; // some voice started, or waits to end

    // Room for more keys than hands can hold, so playing never allocates.
    Part() { heldNotes.reserve (256); }

    template <typename State>
    void noteOn (int note, float velocity, const State& state, bool mono, bool retrigger)
    {
        if (mono)
        {
            monoNoteOn (note, velocity, state, retrigger);
            return;
        }
        const int i = chooseVoice();
        auto& v = voices[(size_t) i];
        v.noteOn (note, velocity, state, lastPitch);
        remember (v, note);
        markStart (i);
    }

    template <typename State>
    void noteOff (int note, const State& state, bool mono, bool retrigger) noexcept
    {
        if (mono)
        {
            auto& v = voices[0];
            if (! (startedInSlice[0] && v.active && v.gate && v.note == note))
            {
                monoNoteOff (note, state, retrigger);
                return;
            }
            forget (note);
            endings[0] = Ending::monoReturn;
            return;
        }
        for (int i = 0; i < N; ++i)
        {
            auto& v = voices[(size_t) i];
            if (! (v.active && v.gate && v.note == note))
                continue;
            if (startedInSlice[(size_t) i])
                endings[(size_t) i] = Ending::release;
            else
                v.release();
        }
    }

    // True when some voice waits to end with the present slice: render the
    // slice before nextSlice().
    bool endingsWaiting() const noexcept
    {
        return sliceMarked
               && std::any_of (endings.begin(), endings.end(), [] (Ending e) { return e != Ending::none; });
    }

    // Ends the present slice: the waiting note-offs apply, in voice order.
    template <typename State>
    void nextSlice (const State& state, bool retrigger) noexcept
    {
        if (! sliceMarked)
            return;
        sliceMarked = false;
        for (int i = 0; i < N; ++i)
        {
            const auto ending = endings[(size_t) i];
            startedInSlice[(size_t) i] = false;
            endings[(size_t) i] = Ending::none;
            if (ending == Ending::release)
                voices[(size_t) i].release();
            else if (ending == Ending::monoReturn)
                endMonoNote (state, retrigger);
        }
    }

    // Silences every voice and forgets the held keys and the glide source.
    void reset() noexcept
    {
        for (auto& v : voices)
            v.silence();
        heldNotes.clear();
        lastPitch = -100.0f;
        startedInSlice.fill (false);
        endings.fill (Ending::none);
        sliceMarked = false;
    }

    int chooseVoice() const noexcept
    {
        for (int i = 0; i < N; ++i)
            if (! voices[(size_t) i].active)
                return i;

        int best = 0;
        for (int i = 1; i < N; ++i)
        {
            const auto& v = voices[(size_t) i];
            const auto& b = voices[(size_t) best];
            if (v.gate != b.gate ? ! v.gate : v.stamp < b.stamp)
                best = i;
        }
        return best;
    }

private:
    void remember (Voice& v, int note) noexcept
    {
        v.stamp = ++ageCounter;
        lastPitch = notePitch (note);
    }

    void markStart (int i) noexcept
    {
        startedInSlice[(size_t) i] = true;
        endings[(size_t) i] = Ending::none;
        sliceMarked = true;
    }

    template <typename State>
    void monoNoteOn (int note, float velocity, const State& state, bool retrigger)
    {
        auto& v = voices[0];
        const bool legato = ! retrigger && ! heldNotes.empty() && v.active && v.gate;
        forget (note);
        heldNotes.push_back (note);
        heldVelocity = velocity;
        const float glideFrom = v.active ? v.pitch : lastPitch;
        v.monoNoteOn (note, velocity, state, glideFrom, legato);
        remember (v, note);
        markStart (0);
    }

    template <typename State>
    void monoNoteOff (int note, const State& state, bool retrigger) noexcept
    {
        auto& v = voices[0];
        forget (note);
        if (v.note == note)
            endMonoNote (state, retrigger);
    }

    template <typename State>
    void endMonoNote (const State& state, bool retrigger) noexcept
    {
        auto& v = voices[0];
        if (heldNotes.empty())
            v.release();
        else
            v.returnTo (heldNotes.back(), heldVelocity, state, retrigger);
    }

    void forget (int note) noexcept
    {
        heldNotes.erase (std::remove (heldNotes.begin(), heldNotes.end(), note), heldNotes.end());
    }
};
} // namespace Dulo
