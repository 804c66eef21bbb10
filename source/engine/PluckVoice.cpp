#include "PluckVoice.h"

#include "Glide.h"
#include "Phase.h"
#include "Pitch.h"
#include "PluckString.h"
#include "PluckAlone.h"
#include "PluckLanes.h"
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

// samples[0 ... length) into lane `l` of interleaved `width` lanes from
// sample `at` on.
void toLane (float* lanes, const float* samples, int at, int length, int width, int l) noexcept
{
    if (width == 1)
    {
        std::copy (samples, samples + length, lanes + at);
        return;
    }
    for (int n = 0; n < length; ++n)
        lanes[(at + n) * width + l] = samples[n];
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

DULO_AVX2_CLONES void PluckVoice::render (float* out, int start, int count, const PluckState& state) noexcept
{
    PluckVoice* const self = this;
    renderVoices (&self, 1, out, start, count, state);
}

// The voices run in chunks (PluckLanes.h), up to eight side by side: each
// voice still sounding runs its control, envelopes and string over the
// chunk into its lane, the lanes run the stages after the string together,
// and the voices add their lanes into the output in order, so each sample
// sums them as one voice after another would.
DULO_AVX2_CLONES void PluckVoice::renderVoices (PluckVoice* const* voices, int numVoices, float* out, int start,
                                                int count, const PluckState& state) noexcept
{
    for (int first = 0; first < numVoices; first += pluckLanes)
    {
        const int group = std::min (pluckLanes, numVoices - first);
        if (group <= 4)
            renderGroup<Quad> (voices + first, group, out, start, count, state);
        else
            renderGroup<Octet> (voices + first, group, out, start, count, state);
    }
}

namespace
{
void runAlone (PluckChunk& chunk, float sign, bool preFiltered) noexcept
{
    PluckAlone alone { sign };
    if (preFiltered)
        alone.run<true> (chunk);
    else
        alone.run<false> (chunk);
}

template <typename Lanes>
void runLanes (PluckChunk& chunk, int numRunning, int length, float sign, bool preFiltered) noexcept
{
    PluckLaneRun<Lanes> lanes;
    lanes.sign = sign;
    const float* idleTable = chunk.lanes[0].stretches[0].table;
    if (preFiltered)
        lanes.template run<true> (chunk, numRunning, length, idleTable);
    else
        lanes.template run<false> (chunk, numRunning, length, idleTable);
}
} // namespace

template <typename Lanes>
void PluckVoice::renderGroup (PluckVoice* const* voices, int numVoices, float* out, int start, int count,
                              const PluckState& state) noexcept
{
    constexpr int width = PluckLaneRun<Lanes>::width;
    PluckChunk chunk;
    PluckVoice* running[pluckLanes];
    int numRunning = numVoices;
    std::copy (voices, voices + numVoices, running);
    const float sign = waveformFor (state.wave).sign;
    // Lanes without a voice run on zeros (lanes whose voice ends keep its
    // last samples); a lone voice reads no other lane.
    const int rows = numVoices > 1 ? std::min (count, pluckChunk) : 0;
    for (int n = 0; n < rows; ++n)
        for (int l = numVoices; l < width; ++l)
            chunk.string[n * width + l] = chunk.term[n * width + l] = chunk.amp[n * width + l] = 0.0f;

    for (int i = start; i < start + count && numRunning > 0; i += pluckChunk)
    {
        const int length = std::min (pluckChunk, start + count - i);
        const int stride = numRunning == 1 ? 1 : width;
        for (int l = 0; l < numRunning; ++l)
            running[l]->renderFront (chunk, l, stride, i, length, state);

        if (numRunning == 1)
            runAlone (chunk, sign, state.preFilterOn);
        else
            runLanes<Lanes> (chunk, numRunning, length, sign, state.preFilterOn);

        int kept = 0;
        for (int l = 0; l < numRunning; ++l)
        {
            PluckVoice& v = *running[l];
            v.addOutput (out + i, chunk, l, stride, state.preFilterOn);
            if (chunk.lanes[l].length == length && v.active)
                running[kept++] = &v;
        }
        numRunning = kept;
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
    float vib = scaledAt (state.vibrato, i, 1.0f);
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
    nextTable = bank.levelData (bankWave, WaveBank::nextLevel (level));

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

// The voice's control, envelopes and string over out[start ... start +
// length) (a chunk) into lane `l` of `chunk` (interleaved `width` lanes):
// stretches that meet a control tick, the end of the envelope delay or a
// restart only on their first sample, stopping on the sample on which the
// voice ends; each stretch's amplitude, string, harmonics term and the
// settings of the stages after the string (PluckLanes.h), and the output
// gains of the restart fade. The string reads only its own line and its
// excitation, so stretches that keep its loop run as one: the run ends
// where the loop changes or a fade may restart the voice.
void PluckVoice::renderFront (PluckChunk& chunk, int l, int width, int start, int length,
                              const PluckState& state) noexcept
{
    const float sr = (float) state.sampleRate;
    PluckLane& lane = chunk.lanes[l];
    lane.pre = { preFilter.ic1eq, preFilter.ic2eq, 0.0f, 0.0f, 0.0f };
    lane.post = { postFilter.ic1eq, postFilter.ic2eq, 0.0f, 0.0f, 0.0f };
    lane.phase = phase;
    lane.numStretches = 0;

    alignas (32) float samples[pluckChunk + 8];
    float excitation[pluckChunk];
    int stringFrom = 0;
    float stringLoop = loopLength;
    const auto runString = [&] (int to) {
        renderString (samples + stringFrom, state.exciter + start + stringFrom, excitation + stringFrom,
                      to - stringFrom, stringLoop);
        stringFrom = to;
    };

    const int end = start + length;
    int i = start;
    while (i < end)
    {
        const bool wasFading = fading();
        if (wasFading)
            runString (i - start);
        const float firstGain = stepFade (state);
        const bool restarted = wasFading && ! fading();
        if (controlCounter == 0)
        {
            updateControl (i, state, sr);
            if (loopLength != stringLoop)
            {
                runString (i - start);
                stringLoop = loopLength;
            }
        }
        int stretch = std::min (end - i, controlPeriod - controlCounter);
        if (fadeCount > 0)
            stretch = std::min (stretch, fadeCount);
        if (releaseCountdown > 0)
            stretch = std::min (stretch, releaseCountdown);
        stretch = stepEnvelopeDelay (stretch);

        const int at = i - start;
        float amp[controlPeriod], harmonicsLevel[controlPeriod];
        stretch = tickEnvelopes (excitation + at, amp, harmonicsLevel, stretch);

        float term[controlPeriod];
        for (int n = 0; n < stretch; ++n)
            term[n] = 0.1f * state.harmonics[i + n] * harmonicsLevel[n] * harmonicsAmount;
        toLane (chunk.term, term, at, stretch, width, l);
        toLane (chunk.amp, amp, at, stretch, width, l);
        lane.stretches[lane.numStretches++] = stretchSettings (at, restarted);
        stepGains (lane.gains + at, firstGain, stretch);

        controlCounter += stretch;
        if (controlCounter == controlPeriod)
            controlCounter = 0;
        i += stretch;
        stepReleaseCountdown (stretch);

        if (ampEnv.stage == Envelope::idle && ! delayPending && fadeCount == 0)
        {
            active = false;
            break;
        }
    }
    lane.length = i - start;
    runString (lane.length);
    toLane (chunk.string, samples, 0, lane.length, width, l);
    const int padded = width == 1 ? (length + 3) / 4 * 4 : length;
    for (int n = lane.length; n < padded; ++n)
    {
        const int k = n * width + l;
        chunk.string[k] = chunk.term[k] = chunk.amp[k] = 0.0f;
    }
}

// The exciter, amplitude, harmonics and transient envelopes over a stretch
// of `length` samples, which ends after the amplitude's last tick where that
// ends the voice; returns its length. Envelopes that all sustain or rest
// keep the levels of their next tick, so that tick serves the stretch.
int PluckVoice::tickEnvelopes (float* excitation, float* amp, float* harmonicsLevel, int length) noexcept
{
    const auto holds = [] (const Envelope& e) {
        return e.stage == Envelope::sustain || e.stage == Envelope::idle;
    };
    if (holds (exciterEnv) && holds (ampEnv) && holds (harmonicsEnv) && holds (transientEnv))
    {
        const float excite = exciterEnv.tick(), level = ampEnv.tick(), harmonics = harmonicsEnv.tick();
        transientEnv.tick();
        if (! delayPending && ampEnv.stage == Envelope::idle)
            length = 1;
        std::fill (excitation, excitation + length, excite);
        std::fill (amp, amp + length, level);
        std::fill (harmonicsLevel, harmonicsLevel + length, harmonics);
        return length;
    }
    const int untilIdle = ampEnv.tick (amp, length);
    if (! delayPending)
        length = untilIdle;
    exciterEnv.tick (excitation, length);
    harmonicsEnv.tick (harmonicsLevel, length);
    float transientLevel[controlPeriod];
    transientEnv.tick (transientLevel, length);
    return length;
}

// The string (PluckString.h) on a loop of `loop` samples, eight samples at
// a time where AVX2 makes them one register, else four, when the loop is
// long enough for every read of the group to lie behind its first write,
// otherwise sample by sample. `samples` holds whole registers.
void PluckVoice::renderString (float* samples, const float* exciter, const float* excitation, int length,
                               float loop) noexcept
{
    if (length <= 0)
        return;
    PluckString string { stringLine.data(), (int) stringLine.size(), loop, tone, stringWrite, lastRead };
    if (loop >= 10.0f && avx2ClonesRun())
        string.render<Octet> (samples, exciter, excitation, length);
    else if (loop >= 6.0f)
        string.render<Quad> (samples, exciter, excitation, length);
    else
        string.render<float> (samples, exciter, excitation, length);
    stringWrite = string.write;
    lastRead = string.last;
}

// A stretch's settings of the stages after the string: the filters'
// tunings folded, the wave levels, the modulation depth (0.1 velocity), the
// gain and the phase increment; a restart silences the filters first.
PluckStretch PluckVoice::stretchSettings (int from, bool restart) const noexcept
{
    return { from,
             restart,
             2.0f * preFilter.a1,
             2.0f * preFilter.a2,
             2.0f * preFilter.a3,
             0.5f * preFilter.k,
             2.0f * postFilter.a1,
             2.0f * postFilter.a2,
             2.0f * postFilter.a3,
             0.1f * velocity,
             volume,
             increment,
             crossfade,
             table,
             nextTable };
}

// The stretch's output gains: its first sample's `firstGain`, the rest the
// restart fade's gain while it runs, else 1.
void PluckVoice::stepGains (float* gains, float firstGain, int length) noexcept
{
    gains[0] = firstGain;
    int n = 1;
    for (; n < length && fadeCount > 0; ++n)
    {
        --fadeCount;
        gains[n] = (float) fadeCount / (float) fadeLength;
    }
    std::fill (gains + n, gains + length, 1.0f);
}

// Adds the lane's samples at their gains into the output and takes back the
// filter states and the phase where the lane ended (the band-pass's only
// when it ran).
void PluckVoice::addOutput (float* out, const PluckChunk& chunk, int l, int width, bool preFiltered) noexcept
{
    const PluckLane& lane = chunk.lanes[l];
    if (width == 1)
        for (int n = 0; n < lane.length; ++n)
            out[n] += outputScale * chunk.out[n] * lane.gains[n];
    else
        for (int n = 0; n < lane.length; ++n)
            out[n] += outputScale * chunk.out[n * width + l] * lane.gains[n];
    if (preFiltered)
        preFilter.resume (lane.pre.ic1, lane.pre.ic2, lane.pre.in, 0.5f * lane.pre.twiceBand,
                          0.5f * lane.pre.twiceLow);
    postFilter.resume (lane.post.ic1, lane.post.ic2, lane.post.in, 0.5f * lane.post.twiceBand,
                       0.5f * lane.post.twiceLow);
    phase = lane.phase;
}

} // namespace Dulo
