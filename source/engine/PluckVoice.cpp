#include "PluckVoice.h"

#include "Glide.h"
#include "Phase.h"
#include "Pitch.h"
#include "Tanh.h"
#include "WaveBank.h"

#include <algorithm>
#include <cmath>

#include <juce_dsp/juce_dsp.h>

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
constexpr float stringLoss = 0.999f;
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
    note = newNote;
    targetPitch = notePitch (newNote);
    pitch = glideStart (targetPitch, glideFrom, state.portamento);
    active = true;
    gate = true;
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

// The block runs in stretches that meet a control tick, the end of the
// envelope delay or a restart only on their first sample, and stop on the
// sample on which the voice ends; each stretch is rendered in passes over
// its samples: amplitude envelope, string, pre-filter, modulation,
// oscillator, then post-filter into the output.
void PluckVoice::render (float* out, int start, int count, const PluckState& state) noexcept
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
        length = stepEnvelopeDelay (length);

        float amp[controlPeriod];
        const int untilIdle = ampEnv.tick (amp, length);
        if (! delayPending)
            length = untilIdle;

        alignas (32) float samples[controlPeriod];
        renderString (samples, state.exciter + i, length);
        if (state.preFilterOn)
            filterString (samples, length);
        modulate (samples, state.harmonics + i, length);
        readOscillator (samples, length);
        filterOutput (samples, amp, sign, length);
        addOutput (out + i, samples, firstGain, length);

        controlCounter += length;
        if (controlCounter == controlPeriod)
            controlCounter = 0;
        i += length;

        if (ampEnv.stage == Envelope::idle && ! delayPending && fadeCount == 0)
        {
            active = false;
            return;
        }
    }
}

// Counts the restart fade down and returns this sample's gain. The waiting
// note starts when the count runs out or the old note has died; it is
// released at once if its key went up during the fade.
float PluckVoice::stepFade (const PluckState& state) noexcept
{
    if (fadeCount < 1)
        return 1.0f;

    --fadeCount;
    if (fadeCount == 0 || (ampEnv.stage == Envelope::idle && ! delayPending))
    {
        begin (pendingNote, pendingVelocity, state, pendingGlide);
        if (pendingRelease)
            release();
        return 1.0f;
    }
    return (float) fadeCount / (float) fadeLength;
}

void PluckVoice::updateControl (int i, const PluckState& state, float sr) noexcept
{
    pitch = glideStep (pitch, targetPitch, state.portamento, sr);

    // The vibrato waits for its countdown, then applies without fade-in.
    float vib = state.vibrato[i];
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

// The string, sample by sample: the loop output, read with linear
// interpolation `loopLength` samples back, averaged with the previous one,
// damped, fed the enveloped exciter and soft-limited, then written back.
void PluckVoice::renderString (float* samples, const float* exciter, int length) noexcept
{
    float excitation[controlPeriod];
    exciterEnv.tick (excitation, length);

    float* line = stringLine.data();
    const int size = (int) stringLine.size();
    const float loop = loopLength;
    const float gain = tone;
    int write = stringWrite;
    float last = lastRead;
    for (int n = 0; n < length; ++n)
    {
        float r = (float) write - loop;
        if (r < 0.0f)
            r += (float) size;
        if (r >= (float) size)
            r -= (float) size;
        const int j = (int) r;
        const int next = j + 1 < size ? j + 1 : 0;
        const float x = line[j] + (r - (float) j) * (line[next] - line[j]);

        const float drive = 0.1f * exciter[n] * gain * excitation[n];
        const float y = 10.0f * tanhFast (0.1f * (stringLoss * 0.5f * (last + x) + drive));
        last = x;
        line[write] = y;
        if (++write >= size)
            write = 0;
        samples[n] = y;
    }
    stringWrite = write;
    lastRead = last;
}

// The band-pass over the string's stretch, its state held in a local.
void PluckVoice::filterString (float* samples, int length) noexcept
{
    Svf filter = preFilter;
    for (int n = 0; n < length; ++n)
    {
        filter.process (samples[n]);
        samples[n] = filter.normalisedBand();
    }
    preFilter = filter;
}

// The oscillator's phase modulation in cycles: the string plus the enveloped
// harmonics signal, scaled by the velocity. The pitch transient's envelope
// ticks along.
void PluckVoice::modulate (float* samples, const float* harmonics, int length) noexcept
{
    float harmonicsLevel[controlPeriod];
    harmonicsEnv.tick (harmonicsLevel, length);
    float transientLevel[controlPeriod];
    transientEnv.tick (transientLevel, length);

    const float depth = 0.1f * velocity;
    const float amount = harmonicsAmount;
    for (int n = 0; n < length; ++n)
        samples[n] = depth * (samples[n] + 0.1f * harmonics[n] * harmonicsLevel[n] * amount);
}

// The phases step first; then four samples at a time as SIMD lanes: the
// offset phase's fraction (floor as the truncation, one less where it
// rounded up), its table position, the table samples gathered one by one,
// interpolated and crossfaded.
void PluckVoice::readOscillator (float* samples, int length) noexcept
{
    using Lanes = juce::dsp::SIMDRegister<float>;
    constexpr int width = (int) Lanes::size();
    static_assert (controlPeriod % width == 0, "whole registers of samples");
    jassert (length <= controlPeriod);

    const int padded = (length + width - 1) / width * width;
    alignas (32) float phases[controlPeriod];
    float p = phase;
    for (int n = 0; n < length; ++n)
    {
        phases[n] = p;
        advancePhase (p, increment);
    }
    phase = p;
    for (int n = length; n < padded; ++n)
        phases[n] = samples[n] = 0.0f;

    alignas (32) float whole[controlPeriod];
    alignas (32) float frac[controlPeriod];
    const auto zero = Lanes::expand (0.0f);
    const auto one = Lanes::expand (1.0f);
    for (int n = 0; n < padded; n += width)
    {
        const auto q = Lanes::fromRawArray (phases + n) + Lanes::fromRawArray (samples + n);
        const auto truncated = Lanes::truncate (q);
        const auto below = truncated - (one & Lanes::greaterThan (truncated, q));
        // Adding zero turns the -0 of -0 minus its truncation into floor's +0.
        const auto u = (q - below) + zero;
        const auto inside = Lanes::greaterThanOrEqual (u, zero) & Lanes::lessThan (u, one);
        const auto position = (u * (float) WaveBank::cycleLength) & inside;
        const auto index = Lanes::truncate (Lanes::min (position, Lanes::expand ((float) WaveBank::cycleLength - 1.0f)));
        index.copyToRawArray (whole + n);
        (position - index).copyToRawArray (frac + n);
    }

    alignas (32) float a[controlPeriod];
    alignas (32) float b[controlPeriod];
    alignas (32) float nextA[controlPeriod];
    alignas (32) float nextB[controlPeriod];
    const bool crossfaded = crossfade > 0.0f;
    for (int n = 0; n < padded; ++n)
    {
        const int j = (int) whole[n];
        a[n] = table[j];
        b[n] = table[j + 1];
        if (crossfaded)
        {
            nextA[n] = nextTable[j];
            nextB[n] = nextTable[j + 1];
        }
    }

    for (int n = 0; n < padded; n += width)
    {
        const auto f = Lanes::fromRawArray (frac + n);
        const auto lowA = Lanes::fromRawArray (a + n);
        auto s = lowA + f * (Lanes::fromRawArray (b + n) - lowA);
        if (crossfaded)
        {
            const auto highA = Lanes::fromRawArray (nextA + n);
            const auto high = highA + f * (Lanes::fromRawArray (nextB + n) - highA);
            s = s + (high - s) * crossfade;
        }
        s.copyToRawArray (samples + n);
    }
}

// The enveloped wave through the key-tracked low-pass, its state held in a
// local.
void PluckVoice::filterOutput (float* samples, const float* amp, float sign, int length) noexcept
{
    Svf filter = postFilter;
    const float gain = volume;
    for (int n = 0; n < length; ++n)
    {
        filter.process (sign * samples[n] * amp[n] * gain * 0.1f);
        samples[n] = filter.low;
    }
    postFilter = filter;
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
