#pragma once

#include "Envelope.h"
#include "Glide.h"
#include "PluckState.h"
#include "Svf.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace Dulo
{
struct PluckChunk;
struct PluckStretch;

// One Pluck voice: a plucked string (a delay line with a two-point average,
// a 0.999 loss and a 10 tanh(x / 10) limiter, excited by an enveloped burst
// of the shared exciter signal, tuned to the note plus a pitch transient)
// phase-modulates a wave-table oscillator together with the enveloped
// harmonics signal. An optional band-pass colours the string; a key-tracked
// low-pass shapes the output. A voice with a waiting note fades out linearly
// over `fadeLength` samples, then starts it; a waiting note whose key went up
// meanwhile still sounds for one slice (`subBlock` samples) before it
// releases. Pitch, loop length, wave level, depths and filter tuning follow
// at control rate.
struct PluckVoice
{
    using State = PluckState;

    bool active = false;
    bool gate = false;
    int32_t note = -1;
    uint32_t stamp = 0;
    float pitch = 5.0f;
    int32_t pendingNote = -1;
    float pendingVelocity = 0.0f;
    float pendingGlide = -100.0f;
    bool pendingRelease = false;
    int32_t releaseCountdown = 0; // samples a waited note sounds before its pending release
    int32_t fadeCount = 0;
    int32_t fadeLength = 1;
    std::vector<float> stringLine;
    int32_t stringWrite = 0;
    float loopLength = 100.0f;
    float lastRead = 0.0f;
    float targetPitch = 5.0f;
    float phase = 0.0f;
    float increment = 0.0f;
    const float* table = nullptr;
    const float* nextTable = nullptr;
    float crossfade = 0.0f;
    int32_t controlCounter = 0;
    int32_t delayCount = 0;
    bool delayPending = false;
    int32_t vibCountdown = 0;
    float tone = 0.0f;
    float volume = 0.0f;
    float harmonicsAmount = 0.0f;
    float velocity = 0.0f;
    Envelope exciterEnv;
    Envelope ampEnv;
    Envelope harmonicsEnv;
    Envelope transientEnv;
    Svf preFilter;
    Svf postFilter;
    // The inputs of the last loop length, level choice and filter tunings: a
    // control tick whose inputs match keeps the results (NaN: none yet).
    float loopPitch = std::numeric_limits<float>::quiet_NaN();
    float oscPitch = std::numeric_limits<float>::quiet_NaN();
    float preArg = std::numeric_limits<float>::quiet_NaN();
    float preRes = 0.0f;
    float post = std::numeric_limits<float>::quiet_NaN();
    float postRes = 0.0f;
    int32_t postShape = 0;
    int32_t level = 0;
    float tunedRate = 0.0f;
    KeptGlide glide;

    // Sizes the string for the longest loop at this rate (a fifth of a
    // second) and clears it. Allocates: call before playback only.
    void prepare (double sampleRate);

    // Starts a note at once on a silent string; the oscillator phase runs on.
    void begin (int newNote, float newVelocity, const PluckState& state, float glideFrom) noexcept;

    // A note in a pool of voices: a voice that still sounds fades out first,
    // holding the note as its waiting note (a fading voice only changes its
    // waiting note); an idle one starts at once.
    void noteOn (int newNote, float newVelocity, const PluckState& state, float glideFrom) noexcept;

    // A note on the single voice of a mono pool; with `legato` only the pitch
    // target moves (the next control tick follows) and the envelopes run on.
    void monoNoteOn (int newNote, float newVelocity, const PluckState& state, float glideFrom, bool legato) noexcept;

    // Mono return to a held key, gliding from the present pitch; legato
    // unless retriggered.
    void returnTo (int newNote, float newVelocity, const PluckState& state, bool retrigger) noexcept;

    // Gate off; a waiting note is only marked for release, otherwise the
    // envelope delay is dropped and all but the exciter envelope release.
    void release() noexcept;

    // Silent at once: no fade, no waiting release.
    void silence() noexcept;

    // Adds `count` samples into out[start ...]; stops early when the voice
    // ends, clearing `active`.
    void render (float* out, int start, int count, const PluckState& state) noexcept;

    // Adds `count` samples of each of `voices` into out[start ...], as their
    // renders one after another would, bit for bit.
    static void renderVoices (PluckVoice* const* voices, int numVoices, float* out, int start, int count,
                              const PluckState& state) noexcept;

private:
    bool fading() const noexcept { return fadeCount >= 1; }
    void schedule (int newNote, float newVelocity, float glideFrom) noexcept;
    void startFade (const PluckState& state) noexcept;
    void restart (int newNote, float newVelocity, const PluckState& state, float glideFrom) noexcept;
    void retarget (int newNote, const PluckState& state, float glideFrom) noexcept;
    float stepFade (const PluckState& state) noexcept;
    void stepReleaseCountdown (int length) noexcept;
    void updateControl (int i, const PluckState& state, float sampleRate) noexcept;
    int stepEnvelopeDelay (int length) noexcept;
    template <typename Lanes>
    static void renderGroup (PluckVoice* const* voices, int numVoices, float* out, int start, int count,
                             const PluckState& state) noexcept;
    void renderFront (PluckChunk& chunk, int lane, int width, int start, int length, const PluckState& state) noexcept;
    int tickEnvelopes (float* excitation, float* amp, float* harmonicsLevel, int length) noexcept;
    void renderString (float* samples, const float* exciter, const float* excitation, int length,
                       float loop) noexcept;
    PluckStretch stretchSettings (int from, bool restart) const noexcept;
    void stepGains (float* gains, float firstGain, int length) noexcept;
    void addOutput (float* out, const PluckChunk& chunk, int lane, int width, bool preFiltered) noexcept;
};
} // namespace Dulo
