#include "PluckVoice.h"

#include "Glide.h"
#include "Phase.h"
#include "Pitch.h"
#include "PluckString.h"
#include "PluckWave.h"
#include "SvfFolded.h"
#include "TargetClones.h"
#include "WaveBank.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <juce_core/juce_core.h>

namespace Dulo
{
namespace
{
struct Waveform
{
    int bankWave;
    float sign;
};

// Sine, saw, ramp (the saw inverted) and triangle.
constexpr Waveform waveforms[4] = { { 0, 5.0f }, { 1, 5.0f }, { 1, -5.0f }, { 6, 5.0f } };

const Waveform& waveformFor (int wave) noexcept
{
    return waveforms[std::clamp (wave, 0, 3)];
}

constexpr float exciterDecaySeconds = 0.009645f;
constexpr float shortReleaseSeconds = 0.005f;
constexpr float outputScale = 0.8f;

// Key-tracking curves over 0..10: 1 square, 2 inverse square, else linear.
float trackCurve (float y, int shape) noexcept
{
    if (shape == 1)
        return 0.1f * y * y;
    if (shape == 2)
        return 10.0f - 0.1f * (10.0f - y) * (10.0f - y);
    return y;
}

// Damping 1/Q of a 0..10 resonance setting, Q = 0.4 res^2 + 0.5.
float dampingFor (float resonance) noexcept
{
    return 1.0f / (0.4f * resonance * resonance + 0.5f);
}

static_assert (controlPeriod % 4 == 0, "whole registers of samples");

// The stages after the string: the band-pass (when on), the modulation
// depth * (string + 0.1 harmonics level amount), the wave read at each
// phase so offset, sign * wave * amp * gain * 0.1 through the low-pass.
// Whole groups of four pass from stage to stage in registers, the filters
// folded; the next group's band-pass comes before this group's low-pass, so
// the two recursions run side by side, and the phase ramp steps beside
// them. A short last group runs sample by sample through the filters' own
// steps, its modulations gathered into one register for the wave read.
struct Shaping
{
    const float* harmonics;
    const float* harmonicsLevel;
    const float* amp;
    PluckWave wave;
    float sign;
    float depth;
    float amount;
    float gain;
    float increment;
    bool preFiltered;

    // samples[0 ... whole) in place, whole a multiple of four.
    void groups (SvfFolded& pre, SvfFolded& post, float& phase, float* samples, int whole) const noexcept
    {
        const auto bandGroup = [this, &pre] (const float* string) {
            const float x0 = band (pre, string[0]);
            const float x1 = band (pre, string[1]);
            const float x2 = band (pre, string[2]);
            const float x3 = band (pre, string[3]);
            return Quad { x0, x1, x2, x3 };
        };
        Quad x = bandGroup (samples);
        for (int n = 0; n < whole; n += 4)
        {
            const Quad read = wave.read (phases (phase, 4),
                                         modulation (x, loadQuad (harmonics + n), loadQuad (harmonicsLevel + n)));
            const Quad input = waveInput (read, loadQuad (amp + n));
            if (n + 4 < whole)
                x = bandGroup (samples + n + 4);
            post.process (input[0]);
            const float y0 = post.low();
            post.process (input[1]);
            const float y1 = post.low();
            post.process (input[2]);
            const float y2 = post.low();
            post.process (input[3]);
            storeQuad (samples + n, Quad { y0, y1, y2, post.low() });
        }
    }

    // samples[from ... from + count) in place, count below four.
    void shortGroup (Svf& pre, Svf& post, float& phase, float* samples, int from, int count) const noexcept
    {
        Quad offsets {};
        for (int k = from; k < from + count; ++k)
            offsets[k - from] = modulation (band (pre, samples[k]), harmonics[k], harmonicsLevel[k]);
        const Quad read = wave.read (phases (phase, count), offsets);
        for (int k = from; k < from + count; ++k)
        {
            post.process (waveInput (read[k - from], amp[k]));
            samples[k] = post.low;
        }
    }

private:
    // The phases of `count` samples from `phase`, which advances unmodulated;
    // lanes past them are zero.
    Quad phases (float& phase, int count) const noexcept
    {
        Quad p {};
        for (int k = 0; k < count; ++k)
        {
            p[k] = phase;
            advancePhase (phase, increment);
        }
        return p;
    }

    template <typename Filter>
    float band (Filter& pre, float x) const noexcept
    {
        if (! preFiltered)
            return x;
        pre.process (x);
        return pre.normalisedBand();
    }

    // Value is a float or a register of lanes.
    template <typename Value>
    Value modulation (Value x, Value harmonic, Value level) const noexcept
    {
        return depth * (x + 0.1f * harmonic * level * amount);
    }

    template <typename Value>
    Value waveInput (Value read, Value ampLevel) const noexcept
    {
        return sign * read * ampLevel * gain * 0.1f;
    }
};

void startEnvelope (Envelope& env, float attackSeconds, float decayTau, float releaseTau, float sustainLevel,
                    bool run, float sr) noexcept
{
    env.attackStep = attackStepFor (attackSeconds, sr);
    env.decayCoef = coefFor (decayTau, sr);
    env.releaseCoef = coefFor (releaseTau, sr);
    env.sustainLevel = sustainLevel;
    env.level = 0.0f;
    env.stage = run ? Envelope::attack : Envelope::idle;
}
} // namespace

void PluckVoice::prepare (double sampleRate)
{
    stringLine.assign ((size_t) std::floor (sampleRate / 5.0) + 8, 0.0f);
    stringWrite = 0;
    tunedRate = 0.0f;
}

void PluckVoice::begin (int newNote, float newVelocity, const PluckState& state, float glideFrom) noexcept
{
    const float sr = (float) state.sampleRate;
    retarget (newNote, state, glideFrom);
    controlCounter = 0;
    fadeCount = 0;

    tone = state.harshTone + state.velToTone * newVelocity;
    volume = state.velToVolume + (10.0f - state.velToVolume) * newVelocity;
    velocity = newVelocity;

    const bool now = state.envDelay <= 0;
    startEnvelope (exciterEnv, envTime (state.noteSwell), exciterDecaySeconds, shortReleaseSeconds, 0.0f, now, sr);
    startEnvelope (ampEnv, envTime (state.attack), 0.4f * envTime (state.decay) + 0.03f,
                   0.4f * envTime (state.release) + 0.01f, sustainLevelFor (state.sustain), now, sr);
    startEnvelope (harmonicsEnv, 0.002f, 0.4f * envTime (state.decay / std::max (state.harmonicsLength, 1.0f)) + 0.01f,
                   shortReleaseSeconds, 0.0f, true, sr);
    startEnvelope (transientEnv, envTime (state.transientAttack), 0.4f * envTime (state.transientDecay) + 0.01f,
                   shortReleaseSeconds, 0.0f, true, sr);

    delayCount = state.envDelay;
    delayPending = state.envDelay > 0;
    vibCountdown = (int32_t) (state.vibDelay * 0.1f * sr);

    preFilter.reset();
    postFilter.reset();
    std::fill (stringLine.begin(), stringLine.end(), 0.0f);
    lastRead = 0.0f;
}

void PluckVoice::release() noexcept
{
    gate = false;
    if (fadeCount > 0)
    {
        pendingRelease = true;
        return;
    }
    delayPending = false;
    ampEnv.noteOff();
    harmonicsEnv.noteOff();
    transientEnv.noteOff();
}

void PluckVoice::silence() noexcept
{
    active = false;
    ampEnv.stage = Envelope::idle;
    ampEnv.level = 0.0f;
    fadeCount = 0;
    releaseCountdown = 0;
}

void PluckVoice::noteOn (int newNote, float newVelocity, const PluckState& state, float glideFrom) noexcept
{
    if (fading())
        schedule (newNote, newVelocity, glideFrom);
    else
        restart (newNote, newVelocity, state, glideFrom);
}

void PluckVoice::monoNoteOn (int newNote, float newVelocity, const PluckState& state, float glideFrom,
                             bool legato) noexcept
{
    if (fading())
        schedule (newNote, newVelocity, legato ? pendingGlide : glideFrom);
    else if (legato)
        retarget (newNote, state, glideFrom);
    else
        restart (newNote, newVelocity, state, glideFrom);
}

void PluckVoice::returnTo (int newNote, float newVelocity, const PluckState& state, bool retrigger) noexcept
{
    if (fading())
        schedule (newNote, newVelocity, retrigger ? pitch : pendingGlide);
    else if (! retrigger)
        retarget (newNote, state, pitch);
    else
        restart (newNote, newVelocity, state, pitch);
}

// The note waits for the fade to end.
void PluckVoice::schedule (int newNote, float newVelocity, float glideFrom) noexcept
{
    note = newNote;
    gate = true;
    pendingNote = newNote;
    pendingVelocity = newVelocity;
    pendingGlide = glideFrom;
    pendingRelease = false;
    releaseCountdown = 0;
}

// A linear fade over 4 ms.
void PluckVoice::startFade (const PluckState& state) noexcept
{
    const int length = std::max ((int) (state.sampleRate * 0.004), 1);
    fadeCount = length;
    fadeLength = length;
}

void PluckVoice::restart (int newNote, float newVelocity, const PluckState& state, float glideFrom) noexcept
{
    if (active)
    {
        schedule (newNote, newVelocity, glideFrom);
        startFade (state);
    }
    else
    {
        begin (newNote, newVelocity, state, glideFrom);
    }
}

// The pitch target moves to the note, gliding from glideFrom, and the voice
// sounds with its gate up.
void PluckVoice::retarget (int newNote, const PluckState& state, float glideFrom) noexcept
{
    note = newNote;
    targetPitch = notePitch (newNote);
    pitch = glideStart (targetPitch, glideFrom, state.portamento);
    active = true;
    gate = true;
    releaseCountdown = 0;
}

// The block runs in stretches that meet a control tick, the end of the
// envelope delay or a restart only on their first sample, and stop on the
// sample on which the voice ends; each stretch is rendered in passes over
// its samples: amplitude envelope, string, then pre-filter, modulation,
// oscillator and post-filter four samples at a time, into the output.
DULO_AVX2_CLONES void PluckVoice::render (float* out, int start, int count, const PluckState& state) noexcept
{
    const float sr = (float) state.sampleRate;
    const float sign = waveformFor (state.wave).sign;
    const int end = start + count;

    for (int i = start; i < end;)
    {
        const float firstGain = stepFade (state);
        if (controlCounter == 0)
            updateControl (i, state, sr);
        int length = std::min (end - i, controlPeriod - controlCounter);
        if (fadeCount > 0)
            length = std::min (length, fadeCount);
        if (releaseCountdown > 0)
            length = std::min (length, releaseCountdown);
        length = stepEnvelopeDelay (length);

        float amp[controlPeriod];
        const int untilIdle = ampEnv.tick (amp, length);
        if (! delayPending)
            length = untilIdle;

        alignas (16) float samples[controlPeriod];
        renderString (samples, state.exciter + i, length);
        shapeString (samples, state.harmonics + i, amp, sign, state.preFilterOn, length);
        addOutput (out + i, samples, firstGain, length);

        controlCounter += length;
        if (controlCounter == controlPeriod)
            controlCounter = 0;
        i += length;
        stepReleaseCountdown (length);

        if (ampEnv.stage == Envelope::idle && ! delayPending && fadeCount == 0)
        {
            active = false;
            return;
        }
    }
}

// Counts the restart fade down and returns this sample's gain. The waiting
// note starts when the count runs out or the old note has died; if its key
// went up during the fade, its release is counted down from there.
float PluckVoice::stepFade (const PluckState& state) noexcept
{
    if (fadeCount < 1)
        return 1.0f;

    --fadeCount;
    if (fadeCount == 0 || (ampEnv.stage == Envelope::idle && ! delayPending))
    {
        begin (pendingNote, pendingVelocity, state, pendingGlide);
        if (pendingRelease)
        {
            gate = false;
            releaseCountdown = subBlock;
        }
        return 1.0f;
    }
    return (float) fadeCount / (float) fadeLength;
}

void PluckVoice::stepReleaseCountdown (int length) noexcept
{
    if (releaseCountdown < 1)
        return;
    releaseCountdown -= length;
    if (releaseCountdown == 0)
        release();
}

void PluckVoice::updateControl (int i, const PluckState& state, float sr) noexcept
{
    pitch = glide.step (pitch, targetPitch, state.portamento, sr);

    // The vibrato waits for its countdown, then applies without fade-in.
    float vib = state.vibrato.at (i);
    if (vibCountdown >= 1)
    {
        if (vibCountdown > controlPeriod)
            vib = 0.0f;
        vibCountdown -= controlPeriod;
    }

    const float pb = pitch + state.bend;
    const float p = pb + vib + state.detune;

    // A new rate invalidates every cached result.
    if (sr != tunedRate)
    {
        loopPitch = oscPitch = preArg = post = std::numeric_limits<float>::quiet_NaN();
        tunedRate = sr;
    }

    // Loop delay plus the average's half sample is one period of the string.
    const float stringPitch = p + transientEnv.level * state.transientAmt;
    if (stringPitch != loopPitch)
    {
        const float loop = sr / pitchHz (stringPitch) - 0.5f;
        loopLength = loop < 2.0f ? 2.0f : std::min (loop, (float) stringLine.size() - 4.0f);
        loopPitch = stringPitch;
    }

    const float pre = state.preCutoff + 0.1f * ampEnv.level * volume * state.preEnvAmt;
    if (pre != preArg || state.preRes != preRes)
    {
        preFilter.setCutoff (pitchHz (pre), dampingFor (state.preRes), sr);
        preArg = pre;
        preRes = state.preRes;
    }

    const float played = p + state.basePitch;
    if (played != oscPitch)
    {
        const float f = pitchHz (played);
        increment = wrappedIncrement (f / sr);
        const auto choice = WaveBank::chooseLevel (f, sr);
        level = choice.level;
        crossfade = choice.crossfade;
        oscPitch = played;
    }
    const auto& bank = WaveBank::get();
    const int bankWave = waveformFor (state.wave).bankWave;
    table = bank.levelData (bankWave, level);
    nextTable = bank.levelData (bankWave, std::min ((int) level, 8) + 1);

    const float key = std::clamp (state.harmonicsReverse ? pb : 10.0f - pb, 0.0f, 10.0f);
    harmonicsAmount = std::clamp (state.harmonicsAmt - state.harmonicsKeyFollow, 0.0f, 6.0f)
                      + 0.1f * trackCurve (key, state.harmonicsShape) * state.harmonicsKeyFollow;

    const float postSetting = std::clamp (state.postCutoff + 0.1f * pb * (10.0f - state.postCutoff), 0.0f, 10.0f);
    if (postSetting != post || state.postRes != postRes || (int32_t) state.postTrackShape != postShape)
    {
        postFilter.setCutoff (pitchHz (trackCurve (postSetting, state.postTrackShape)), dampingFor (state.postRes), sr);
        post = postSetting;
        postRes = state.postRes;
        postShape = (int32_t) state.postTrackShape;
    }
}

// The exciter and amplitude envelopes start attacking on the sample on which
// the delay runs out: the stretch's first sample, or the stretch stops short
// of it. Returns the stretch's length.
int PluckVoice::stepEnvelopeDelay (int length) noexcept
{
    if (! delayPending)
        return length;
    if (--delayCount <= 0)
    {
        delayPending = false;
        exciterEnv.stage = Envelope::attack;
        ampEnv.stage = Envelope::attack;
        return length;
    }
    const int waiting = std::min (length, delayCount);
    delayCount -= waiting - 1;
    return waiting;
}

// The string (PluckString.h), four samples at a time when the loop is long
// enough for every read of four samples to lie behind their first write,
// otherwise sample by sample.
void PluckVoice::renderString (float* samples, const float* exciter, int length) noexcept
{
    float excitation[controlPeriod];
    exciterEnv.tick (excitation, length);
    PluckString string { stringLine.data(), (int) stringLine.size(), loopLength, tone, stringWrite, lastRead };
    if (loopLength >= 6.0f)
        string.render<Quad> (samples, exciter, excitation, length);
    else
        string.render<float> (samples, exciter, excitation, length);
    stringWrite = string.write;
    lastRead = string.last;
}

// The string's stretch through the band-pass (when on), the oscillator's
// phase modulation in cycles (the string plus the enveloped harmonics
// signal, scaled by the velocity), the wave read, and the enveloped wave
// through the key-tracked low-pass (Shaping). Whole groups of four run the
// filters in their folded form, held in locals; a short last group runs
// them one sample at a time through their own steps.
// The pitch transient's envelope ticks along.
void PluckVoice::shapeString (float* samples, const float* harmonics, const float* amp, float sign, bool preFiltered,
                              int length) noexcept
{
    float harmonicsLevel[controlPeriod];
    harmonicsEnv.tick (harmonicsLevel, length);
    float transientLevel[controlPeriod];
    transientEnv.tick (transientLevel, length);

    const Shaping shaping { harmonics, harmonicsLevel, amp, PluckWave { table, nextTable, crossfade },
                            sign, 0.1f * velocity, harmonicsAmount, volume,
                            increment, preFiltered };
    const int whole = length / 4 * 4;
    if (whole > 0)
    {
        SvfFolded pre (preFilter);
        SvfFolded post (postFilter);
        shaping.groups (pre, post, phase, samples, whole);
        if (preFiltered)
            pre.store (preFilter);
        post.store (postFilter);
    }
    if (whole < length)
    {
        Svf pre = preFilter;
        Svf post = postFilter;
        shaping.shortGroup (pre, post, phase, samples, whole, length - whole);
        preFilter = pre;
        postFilter = post;
    }
}

// Adds the stretch into the output: its first sample at `firstGain`, the
// rest at the restart fade's gain while it runs.
void PluckVoice::addOutput (float* out, const float* samples, float firstGain, int length) noexcept
{
    out[0] += outputScale * samples[0] * firstGain;
    if (fadeCount > 0)
    {
        for (int n = 1; n < length; ++n)
        {
            --fadeCount;
            out[n] += outputScale * samples[n] * ((float) fadeCount / (float) fadeLength);
        }
        return;
    }
    for (int n = 1; n < length; ++n)
        out[n] += outputScale * samples[n];
}

} // namespace Dulo
