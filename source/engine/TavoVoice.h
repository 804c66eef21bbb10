#pragma once

#include "Envelope.h"
#include "Glide.h"
#include "Svf.h"
#include "TavoState.h"
#include "WaveBank.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <limits>

namespace Dulo
{
// One Tavo voice: eight detuned wave-table oscillators on one wave (wave 2
// through three fixed formant band-passes), pitched noise through two
// band-passes in series, an ADSR envelope, glide, delayed vibrato and a
// velocity gain that slews over 3 ms when a sounding voice restarts.
// Pitch, increments, wave level and filter tuning follow at control rate.
struct TavoVoice
{
    using State = TavoState;

    uint8_t active = 0;
    uint8_t gate = 0;
    int32_t note = -1;
    uint32_t stamp = 0;
    float pitch = 5.0f;
    juce::Random rng;
    alignas (32) float phases[8] {};
    alignas (32) float increments[8] {};
    const float* table = nullptr;
    const float* levelPair = nullptr;
    float crossfade = 0.0f;
    int32_t controlCounter = 0;
    float targetPitch = 5.0f;
    float gain = 1.0f;
    float targetGain = 1.0f;
    float gainStep = 0.0f;
    int32_t vibCountdown = 0;
    float vibFade = 0.0f;
    Envelope env;
    Svf noiseFilter1;
    Svf noiseFilter2;
    Svf formantFilter1;
    Svf formantFilter2;
    Svf formantFilter3;
    KeptGlide glide;
    // The inputs of the last frequency, increments, level choice and filter
    // tunings: a control tick whose inputs match keeps the results (NaN: none
    // yet).
    float hzPitch = std::numeric_limits<float>::quiet_NaN();
    float hz = 0.0f;
    float incrementsHz = std::numeric_limits<float>::quiet_NaN();
    float incrementsRate = 0.0f;
    float incrementsWidth = 0.0f;
    alignas (16) float incrementsMoves[8] {};
    float levelHz = std::numeric_limits<float>::quiet_NaN();
    float levelRate = 0.0f;
    int32_t level = 0;
    float noisePitch = std::numeric_limits<float>::quiet_NaN();
    float noiseRate = 0.0f;
    float formantRate = 0.0f;

    // Starts a note, or with `legato` only moves the pitch target. A voice
    // that still sounds keeps its phases, filters and level.
    void start (int newNote, float velocity, const TavoState& state, float glideFrom, bool legato) noexcept;

    // The calls of a pool of voices: a note in a poly pool restarts the voice
    // in place; on the single voice of a mono pool, with `legato` only the
    // pitch target moves; a mono return to a held key glides from the
    // present pitch, legato unless retriggered.
    void noteOn (int newNote, float velocity, const TavoState& state, float glideFrom) noexcept
    {
        start (newNote, velocity, state, glideFrom, false);
    }

    void monoNoteOn (int newNote, float velocity, const TavoState& state, float glideFrom, bool legato) noexcept
    {
        start (newNote, velocity, state, glideFrom, legato);
    }

    void returnTo (int newNote, float velocity, const TavoState& state, bool retrigger) noexcept
    {
        start (newNote, velocity, state, pitch, ! retrigger);
    }

    void release() noexcept
    {
        gate = 0;
        env.noteOff();
    }

    // Silent at once.
    void silence() noexcept
    {
        active = 0;
        env.stage = Envelope::idle;
        env.level = 0.0f;
    }

    // A voice holds nothing that depends on the sample rate: it is only
    // silenced.
    void prepare (double) noexcept { silence(); }

    // Adds `count` samples into out[start ...]; stops early when the
    // envelope ends, clearing `active`.
    void render (float* out, int start, int count, const TavoState& state) noexcept;

    // Adds `count` samples of each of `voices` into out[start ...], as their
    // renders one after another would, bit for bit.
    static void renderVoices (TavoVoice* const* voices, int numVoices, float* out, int start, int count,
                              const TavoState& state) noexcept;

    // The per-sample pass of a stretch of 1 to controlPeriod samples: writes
    // the eight oscillators' sum to samples[0 ... length), stepping the
    // phases, and the envelope's levels to levels[0 ... length), ticking
    // it; with noise, also noise[0 ... length) through the two band-passes
    // in series, scaled by `amount`, to noiseOut[0 ... length). Returns the
    // ticks up to and including the first after which the envelope is
    // idle, or length.
    // With a `partner`, its two band-passes take the same noise beside
    // these, its noise scaled by `amount` to partnerNoiseOut[0 ... length).
    int stretch (float* samples, float* levels, int length, const float* noise = nullptr, float amount = 0.0f,
                 float* noiseOut = nullptr, TavoVoice* partner = nullptr, float* partnerNoiseOut = nullptr) noexcept;

    // The three formant band-passes over samples[0 ... length), in place:
    // each sample becomes the sum of their normalised bands, scaled.
    void formants (float* samples, int length) noexcept;

private:
    struct SharedTick;

    void renderStretch (float* out, int i, int length, const TavoState& state, float noiseAmount, TavoVoice* partner,
                        float* partnerNoise) noexcept;
    void renderStretch (float* out, int i, int length, const TavoState& state, const float* noise) noexcept;
    void addStretch (float* out, float* samples, const float* noise, const float* levels, int length, int ticks,
                     const TavoState& state) noexcept;
    void updateControl (SharedTick& shared, const TavoState& state, float sampleRate, const WaveBank& bank) noexcept;
    void updateIncrements (float f, float sampleRate, float width, const Quad (&moves)[2]) noexcept;
    template <typename Oscillators>
    int stretchWith (float* samples, float* levels, int length, const float* noise, float amount, float* noiseOut,
                     TavoVoice* partner, float* partnerNoiseOut) noexcept;
    template <typename Oscillators, bool crossfaded, bool noisy, bool paired>
    int runStretch (float* samples, float* levels, int length, const float* noise, float amount, float* noiseOut,
                    TavoVoice* partner, float* partnerNoiseOut) noexcept;
    template <bool noisy>
    void applyLevel (float* out, const float* samples, const float* noise, const float* levels, int ticks) noexcept;
    void slewGain() noexcept;
};
} // namespace Dulo
