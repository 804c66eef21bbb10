/*
 * Tests PluckVoice, which feeds a noise-driven string (a delay line read with interpolation,
 * averaged, scaled by 0.999 and limited by 10 tanh (x / 10)) into the read phase of a wavetable
 * oscillator, then through an optional band-pass, gains and a low-pass, under four envelopes,
 * glide, vibrato and a restart fade. Helpers restate the shared laws in double precision (timeLaw,
 * attackStep, hz, curve, tunedG, dampingOf), and the expectations are built from them. Signals
 * owns the exciter, harmonics and vibrato arrays that a PluckState points into, so it must outlive
 * every state made from it. Tests call begin, render (out, start, count, state) and release, or
 * set the fade fields directly to schedule a restart, and many compare grouped, split or
 * side-by-side rendering with sample-by-sample or reference rendering bit for bit.
 */
#include "AllocationCounter.h"
#include "SignalMeasure.h"
#include "engine/Glide.h"
#include "engine/Pitch.h"
#include "engine/PluckVoice.h"
#include "engine/Tanh.h"
#include "engine/WaveBank.h"
#include "reference/Glide.h"
#include "reference/PluckVoice.h"
#include "reference/WaveBank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace Dulo;

namespace
{
constexpr double pi = 3.14159265358979323846;

// The block signals a voice reads: white noise for the exciter and the
// harmonics, and the vibrato held at its amplitude, 0 (none) until a test
// sets it: its phase stays a quarter cycle, where the sine is exactly 1.
struct Signals
{
    // Each vector holds one value per sample of a block; the voice reads them through the pointers
    // that state stores.
    std::vector<float> quarterCycles, exciter, harmonics;

    // Vibrato phases all sit at 0.25 and the two noise vectors come from a fixed seed of 5, so
    // every Signals of a given length holds the same data.
    explicit Signals (int length)
        : quarterCycles ((size_t) length, 0.25f), exciter ((size_t) length), harmonics ((size_t) length)
    {
        std::mt19937 random (5);
        // Scales mt19937's 32-bit output to [-1, 1).
        const auto white = [&random] { return (float) (random() / 4294967296.0 * 2.0 - 1.0); };
        for (auto& x : exciter)
            x = white();
        for (auto& x : harmonics)
            x = white();
    }

    // The returned state points into this object's vectors and is valid only while it lives;
    // vibrato amplitude starts at 0.
    PluckState state (double sampleRate)
    {
        PluckState s;
        s.sampleRate = sampleRate;
        s.vibrato = { quarterCycles.data(), 0.0f };
        s.exciter = exciter.data();
        s.harmonics = harmonics.data();
        return s;
    }
};

// The voice adds its output into a zeroed buffer from offset 0, so what comes back is this voice
// alone.
std::vector<float> render (PluckVoice& voice, const PluckState& state, int count)
{
    std::vector<float> out ((size_t) count, 0.0f);
    voice.render (out.data(), 0, count, state);
    return out;
}

// Independent double-precision forms of the shared laws.
double timeLaw (double x)
{
    // Negative settings count as 0; the cubic runs from 0.002 s at 0 to 5.002 s at 10.
    const double t = std::max (x, 0.0);
    return t * t * t / 200.0 + 0.002;
}

double attackStep (double seconds, double sampleRate)
{
    // Per-sample rise of a linear attack lasting `seconds`, floored at one sample so the step
    // never exceeds 1: 0.002 s at 48 kHz is 96 samples and a step of 1 / 96.
    return 1.0 / std::max (seconds * sampleRate, 1.0);
}

double hz (double pitch)
{
    // Pitch is in octaves with 5 at 440 Hz: 5.25 gives 440 * 2^0.25, about 523.3 Hz.
    return 440.0 * std::exp2 (pitch - 5.0);
}

double curve (double y, int shape)
{
    // Shape 1 bends the 0..10 range down (5 maps to 2.5), shape 2 mirrors it upward (5 maps to
    // 7.5), and every other shape, including out-of-range ones, is linear.
    if (shape == 1)
        return 0.1 * y * y;
    if (shape == 2)
        return 10.0 - 0.1 * (10.0 - y) * (10.0 - y);
    return y;
}

double tunedG (double cutoffHz, double sampleRate)
{
    // The cutoff is held inside [10 Hz, 0.45 sr] before prewarping into the filter's g = tan (pi
    // fc / sr).
    return std::tan (pi * std::clamp (cutoffHz, 10.0, 0.45 * sampleRate) / sampleRate);
}

double dampingOf (double resonance)
{
    // Resonance 0 gives damping 2 and resonance 10 gives 1 / 40.5, about 0.025.
    return 1.0 / (0.4 * resonance * resonance + 0.5);
}

double rms (const std::vector<float>& x, double sampleRate, double from, double to)
{
    double sum = 0.0;
    // from and to are seconds at sampleRate; a sampleRate of 1.0 makes them sample indices. The
    // range must not be empty, or the mean divides by zero.
    const auto a = (size_t) (from * sampleRate), b = (size_t) (to * sampleRate);
    for (size_t i = a; i < b; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (b - a));
}

bool filterIsSilent (const Svf& f)
{
    // True only if every state and output field is exactly zero, as after a reset from rest.
    return f.ic1eq == 0.0f && f.ic2eq == 0.0f && f.low == 0.0f && f.band == 0.0f && f.high == 0.0f;
}

// Comparing bit patterns tells -0 from +0, which float equality does not.
uint32_t bitsOf (float x)
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

int lineSize (double sampleRate)
{
    // One fifth of a second plus 8 samples: 8828 at 44.1 kHz, 9608 at 48 kHz.
    return (int) std::floor (sampleRate / 5.0) + 8;
}

class PluckVoiceTest : public ::testing::Test
{
protected:
    // Calls WaveBank::get once before the suite's tests, so the bank exists before any voice or
    // test reads its tables.
    static void SetUpTestSuite() { WaveBank::get(); }

    void SetUp() override { voice.prepare (44100.0); }

    // Lets a held note ring, then schedules `pending` behind a fade of
    // `length` samples, as the voice pool does when it steals the voice.
    void scheduleRestart (int pending, int length) { scheduleRestartOf (voice, pending, length); }

    // The new note, velocity and flags are stored at once, but the voice keeps playing the old
    // pitch under a linear fade of `length` samples and starts the waiting note at the handover;
    // pendingRelease false means its key is still down.
    static void scheduleRestartOf (PluckVoice& v, int pending, int length)
    {
        v.fadeCount = length;
        v.fadeLength = length;
        v.note = pending;
        v.gate = true;
        v.pendingNote = pending;
        v.pendingVelocity = 0.6f;
        v.pendingGlide = -100.0f;
        v.pendingRelease = false;
    }

    // Harsh tone and sustain at 10 with 3000 samples of rendering bring the amplitude envelope to
    // its sustain stage, which the release and fade tests rely on.
    void startHeldNote()
    {
        state.harshTone = 10.0f;
        state.sustain = 10.0f;
        state.harmonicsAmt = 2.0f;
        voice.begin (60, 1.0f, state, -100.0f);
        render (voice, state, 3000);
    }

    // signals is declared before state, so its vectors are built before state takes pointers into
    // them; the fixture's voice is prepared at the same 44.1 kHz in SetUp.
    Signals signals { 44100 * 2 };
    PluckState state = signals.state (44100.0);
    PluckVoice voice;
};
} // namespace

// Each prepare must resize the string line for the new rate, zero it and move the write position
// back to 0.
TEST_F (PluckVoiceTest, PrepareSizesAndClearsTheString)
{
    for (const double sr : { 44100.0, 48000.0, 96000.0, 22050.0 })
    {
        voice.stringWrite = 17;
        voice.prepare (sr);
        EXPECT_EQ ((size_t) lineSize (sr), voice.stringLine.size()) << sr;
        EXPECT_EQ (0, voice.stringWrite);
        EXPECT_TRUE (std::all_of (voice.stringLine.begin(), voice.stringLine.end(), [] (float x) { return x == 0.0f; }));
    }
}

// begin derives tone, volume, pitch and four envelopes from the settings without rendering
// anything.
TEST_F (PluckVoiceTest, BeginSetsGainsAndEnvelopesFromTheSettings)
{
    const struct
    {
        float harshTone, velToTone, velToVolume, velocity;
        float noteSwell, attack, decay, sustain, release, harmonicsLength, transientAttack, transientDecay;
    } cases[] = {
        { 2.0f, 3.0f, 10.0f, 0.5f, 0.0f, 0.0f, 0.0f, 10.0f, 0.0f, 2.0f, 0.0f, 0.0f },
        { 0.0f, 10.0f, 4.0f, 0.25f, 3.0f, 5.0f, 7.0f, 4.0f, 6.0f, 0.5f, 2.0f, 8.0f },
        { 5.0f, 0.0f, 0.0f, 1.0f, 10.0f, -2.0f, 10.0f, 12.0f, 10.0f, 4.0f, 10.0f, 1.0f },
    };
    const double sr = 48000.0;
    state.sampleRate = sr;
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("attack " + std::to_string (c.attack));
        state.harshTone = c.harshTone;
        state.velToTone = c.velToTone;
        state.velToVolume = c.velToVolume;
        state.noteSwell = c.noteSwell;
        state.attack = c.attack;
        state.decay = c.decay;
        state.sustain = c.sustain;
        state.release = c.release;
        state.harmonicsLength = c.harmonicsLength;
        state.transientAttack = c.transientAttack;
        state.transientDecay = c.transientDecay;

        PluckVoice v;
        // A key of 72 + 128 plays as key 72, three semitones above 69, so its pitch is 5 + 3 / 12
        // = 5.25.
        v.begin (72 + 128, c.velocity, state, -100.0f);

        // tone adds velToTone times velocity to harshTone; volume moves from velToVolume at
        // velocity 0 to 10 at velocity 1, so the first case gives 10 + 0 * 0.5 = 10.
        EXPECT_NEAR (c.harshTone + c.velToTone * c.velocity, v.tone, 1.0e-5);
        EXPECT_NEAR (c.velToVolume + (10.0 - c.velToVolume) * c.velocity, v.volume, 1.0e-5);
        EXPECT_EQ (c.velocity, v.velocity);
        EXPECT_EQ (5.25f, v.targetPitch) << "an arpeggiator note plays its key";
        EXPECT_EQ (5.25f, v.pitch);

        // One-pole coefficient exp (-1 / (tau sr)), with tau floored at 0.5 ms.
        const auto coef = [sr] (double tau) { return std::exp (-1.0 / (std::max (tau, 0.0005) * sr)); };
        // The exciter has a fixed decay and release and no sustain; the amplitude envelope's
        // sustain is sustain / 10 clamped to [0, 1], so 12 gives 1; the harmonics envelope has a
        // fixed 2 ms attack and its decay shortened by harmonicsLength, floored at 1; an attack of
        // -2 clamps to timeLaw (0) = 0.002 s.
        const struct
        {
            const Envelope& env;
            double attack, decayTau, releaseTau, sustain;
        } envelopes[] = {
            { v.exciterEnv, timeLaw (c.noteSwell), 0.009645, 0.005, 0.0 },
            { v.ampEnv, timeLaw (c.attack), 0.4 * timeLaw (c.decay) + 0.03, 0.4 * timeLaw (c.release) + 0.01,
              std::clamp (0.1 * c.sustain, 0.0, 1.0) },
            { v.harmonicsEnv, 0.002, 0.4 * timeLaw (c.decay / std::max (c.harmonicsLength, 1.0f)) + 0.01, 0.005, 0.0 },
            { v.transientEnv, timeLaw (c.transientAttack), 0.4 * timeLaw (c.transientDecay) + 0.01, 0.005, 0.0 },
        };
        for (const auto& e : envelopes)
        {
            EXPECT_NEAR (attackStep (e.attack, sr), e.env.attackStep, 1.0e-6 * e.env.attackStep);
            EXPECT_NEAR (coef (e.decayTau), e.env.decayCoef, 1.0e-6);
            EXPECT_NEAR (coef (e.releaseTau), e.env.releaseCoef, 1.0e-6);
            EXPECT_NEAR (e.sustain, e.env.sustainLevel, 1.0e-6);
            // Every envelope starts in its attack stage from level 0.
            EXPECT_EQ (Envelope::attack, e.env.stage);
            EXPECT_EQ (0.0f, e.env.level);
        }
    }
}

// An envelope delay of d samples keeps the exciter and amplitude envelopes idle, and the output
// silent, until the voice's d-th sample; delays of 0 and 1 both sound on the first sample.
TEST_F (PluckVoiceTest, EnvelopeDelayHoldsTheExciterAndAmplitude)
{
    state.harshTone = 10.0f;
    state.noteSwell = 2.0f;
    state.attack = 3.0f;
    state.sustain = 10.0f;
    const double exciterStep = attackStep (timeLaw (2.0), 44100.0);
    const double ampStep = attackStep (timeLaw (3.0), 44100.0);

    for (const int delay : { 0, 1, 2, 7, 100 })
    {
        SCOPED_TRACE ("delay " + std::to_string (delay));
        state.envDelay = delay;
        PluckVoice v;
        v.prepare (44100.0);
        // Starts the oscillator's read away from phase 0 so that the sample ending the delay can
        // be told from silence.
        v.phase = 0.25f;
        v.begin (69, 1.0f, state, -100.0f);
        // Only a positive delay leaves the note waiting.
        EXPECT_EQ (delay > 0, v.delayPending);

        // Delay 7, for example, gives 6 silent samples and sound on the 7th.
        const int firstStep = std::max (delay, 1);
        const auto silent = render (v, state, firstStep - 1);
        for (const float x : silent)
            ASSERT_EQ (0.0f, x);
        if (delay > 1)
        {
            EXPECT_TRUE (v.delayPending);
            EXPECT_EQ (Envelope::idle, v.ampEnv.stage);
            EXPECT_EQ (Envelope::idle, v.exciterEnv.stage);
            // The harmonics envelope is not held by the delay.
            EXPECT_GT (v.harmonicsEnv.level, 0.0f) << "the harmonics envelope runs during the delay";
            EXPECT_TRUE (v.active);
        }

        const auto first = render (v, state, 1);
        EXPECT_NE (0.0f, first[0]);
        EXPECT_FALSE (v.delayPending);
        // On the first sounding sample both envelopes have taken exactly one attack step from 0.
        EXPECT_NEAR (exciterStep, v.exciterEnv.level, 1.0e-6);
        EXPECT_NEAR (ampStep, v.ampEnv.level, 1.0e-6);
        EXPECT_EQ (Envelope::attack, v.ampEnv.stage);
    }
}

// A release inside the delay cancels the waiting note: the amplitude envelope never starts, the
// voice ends on its next sample, and the output buffer keeps its marker untouched.
TEST_F (PluckVoiceTest, ReleaseDuringTheDelayNeverSounds)
{
    state.harshTone = 10.0f;
    state.envDelay = 100;
    voice.begin (69, 1.0f, state, -100.0f);
    render (voice, state, 10);
    voice.release();

    EXPECT_FALSE (voice.gate);
    EXPECT_FALSE (voice.delayPending);
    EXPECT_EQ (Envelope::idle, voice.ampEnv.stage);
    EXPECT_EQ (Envelope::release, voice.harmonicsEnv.stage);

    const int write = voice.stringWrite;
    const float marker = 0.5f;
    std::vector<float> out (200, marker);
    voice.render (out.data(), 0, 200, state);

    EXPECT_FALSE (voice.active);
    // The string still advances once on that last sample.
    EXPECT_EQ (write + 1, voice.stringWrite) << "the voice ends on the first sample";
    EXPECT_EQ (Envelope::idle, voice.ampEnv.stage);
    EXPECT_EQ (Envelope::idle, voice.exciterEnv.stage);
    for (const float x : out)
        ASSERT_EQ (marker, x);
}

TEST_F (PluckVoiceTest, ReleaseRule)
{
    startHeldNote();
    const auto exciterStage = voice.exciterEnv.stage;

    // Fading: only the waiting note is marked.
    PluckVoice fading = voice;
    fading.fadeCount = 20;
    fading.delayPending = true;
    fading.release();
    EXPECT_FALSE (fading.gate);
    EXPECT_TRUE (fading.pendingRelease);
    EXPECT_TRUE (fading.delayPending);
    EXPECT_EQ (Envelope::sustain, fading.ampEnv.stage);
    EXPECT_EQ (voice.harmonicsEnv.stage, fading.harmonicsEnv.stage);

    // Not fading: the amplitude, harmonics and transient envelopes release
    // (idle ones stay idle), the exciter runs on by itself.
    voice.transientEnv.stage = Envelope::idle;
    voice.harmonicsEnv.stage = Envelope::decay;
    voice.release();
    EXPECT_FALSE (voice.gate);
    EXPECT_FALSE (voice.pendingRelease);
    EXPECT_EQ (Envelope::release, voice.ampEnv.stage);
    EXPECT_EQ (Envelope::release, voice.harmonicsEnv.stage);
    EXPECT_EQ (Envelope::idle, voice.transientEnv.stage);
    // The exciter envelope is not released and keeps its stage.
    EXPECT_EQ (exciterStage, voice.exciterEnv.stage);
}

TEST_F (PluckVoiceTest, RestartFadeFallsLinearlyThenHandsOver)
{
    const struct
    {
        int length;
        bool oldNoteDead;
    } cases[] = { { 1, false }, { 5, false }, { 176, false }, { 176, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("fade " + std::to_string (c.length) + (c.oldNoteDead ? ", old note dead" : ""));
        voice = PluckVoice();
        voice.prepare (44100.0);
        startHeldNote();
        scheduleRestart (67, c.length);
        if (c.oldNoteDead)
        {
            voice.ampEnv.stage = Envelope::idle;
            voice.ampEnv.level = 0.0f;
        }

        // The old note is faded for length - 1 samples with gain (length - 1 - i) / length: for
        // length 5, 4/5, 3/5, 2/5 and 1/5, and the 5th sample is the handover. An old note already
        // dead hands over on the first sample.
        const int fadeSamples = c.oldNoteDead ? 0 : c.length - 1;
        // A copy with no fade renders the old note undisturbed, the reference the faded samples
        // are scaled from.
        PluckVoice unfaded = voice;
        unfaded.fadeCount = 0;
        const auto reference = render (unfaded, state, fadeSamples);
        const auto faded = render (voice, state, fadeSamples);
        for (int i = 0; i < fadeSamples; ++i)
        {
            const double gain = (double) (c.length - 1 - i) / c.length;
            ASSERT_NEAR (reference[(size_t) i] * gain, faded[(size_t) i], 1.0e-6 * std::abs (reference[(size_t) i]))
                << "sample " << i;
        }
        if (fadeSamples > 2)
        {
            // With a rate of 1.0 the bounds are sample indices, so this measures the reference
            // over the faded samples.
            EXPECT_GT (rms (reference, 1.0, 0.0, fadeSamples), 1.0e-3);
            EXPECT_EQ (notePitch (60), voice.targetPitch) << "the old note sounds until the handover";
        }

        // The handover sample: the waiting note starts at full gain.
        PluckVoice started = voice;
        started.fadeCount = 0;
        started.begin (67, 0.6f, state, -100.0f);
        const auto expected = render (started, state, 1);
        const auto handover = render (voice, state, 1);
        EXPECT_EQ (expected[0], handover[0]);
        EXPECT_EQ (0, voice.fadeCount);
        EXPECT_EQ (67, voice.note);
        EXPECT_EQ (notePitch (67), voice.targetPitch);
        EXPECT_EQ (0.6f, voice.velocity);
        EXPECT_TRUE (voice.active);
        EXPECT_TRUE (voice.gate);
    }
}

// A key that went up during the fade still gets its note: it sounds one
// slice, then releases; with an envelope delay longer than that it is
// released inside the delay and never sounds.
TEST_F (PluckVoiceTest, WaitingNoteMarkedForReleaseSoundsOneSliceThenReleases)
{
    for (const int delay : { 0, 40 })
    {
        SCOPED_TRACE ("delay " + std::to_string (delay));
        voice = PluckVoice();
        voice.prepare (44100.0);
        state.envDelay = 0;
        startHeldNote();
        // With a fade of 8 the waiting note starts on sample 7.
        const int length = 8;
        scheduleRestart (64, length);
        // Released during the fade, the old note keeps sounding; only the waiting note is marked.
        voice.release();
        ASSERT_TRUE (voice.pendingRelease);
        EXPECT_EQ (Envelope::sustain, voice.ampEnv.stage) << "the old note sounds on under the fade";

        // The delay is changed after scheduling so that it applies when the waiting note begins.
        state.envDelay = delay;
        const int begins = length - 1; // the sample on which the waiting note starts
        const float marker = 0.5f;
        // One slice past the handover is enough to see the waiting note sound and release.
        std::vector<float> out (begins + subBlock, marker);
        voice.render (out.data(), 0, (int) out.size(), state);

        EXPECT_EQ (64, voice.note);
        EXPECT_FALSE (voice.gate);
        EXPECT_EQ (0, voice.releaseCountdown);
        for (int i = 0; i < begins; ++i)
            EXPECT_NE (marker, out[(size_t) i]) << "the fading old note, sample " << i;

        // Largest deviation from the marker over the waiting note's samples; 0 means nothing was
        // written there.
        float waitedPeak = 0.0f;
        for (size_t i = begins; i < out.size(); ++i)
            waitedPeak = std::max (waitedPeak, std::abs (out[i] - marker));

        if (delay == 0)
        {
            EXPECT_GT (waitedPeak, 1.0e-3f) << "the waited note sounds through its slice";
            EXPECT_TRUE (voice.active);
            EXPECT_EQ (Envelope::release, voice.ampEnv.stage) << "and releases when it ends";
        }
        else
        {
            EXPECT_EQ (0.0f, waitedPeak);
            EXPECT_FALSE (voice.active) << "released in its delay, it ends at once";
            EXPECT_FALSE (voice.delayPending);
        }
    }
}

TEST_F (PluckVoiceTest, OldNoteDyingDuringTheFadeKeepsTheVoiceForTheWaitingNote)
{
    startHeldNote();
    scheduleRestart (72, 100);
    voice.ampEnv.stage = Envelope::release;
    // One release tick at 0.5 halves 0.00021 to about 0.0001, which the test expects to end the
    // amplitude envelope while the fade still has 99 samples to run.
    voice.ampEnv.level = 0.00021f;
    voice.ampEnv.releaseCoef = 0.5f;

    render (voice, state, 1);
    EXPECT_TRUE (voice.active) << "a fade is still running";
    EXPECT_EQ (Envelope::idle, voice.ampEnv.stage);
    EXPECT_EQ (99, voice.fadeCount);

    render (voice, state, 1);
    EXPECT_TRUE (voice.active);
    // With the old note silent, the waiting note starts on the next sample instead of waiting out
    // the fade.
    EXPECT_EQ (0, voice.fadeCount) << "the waiting note started on the next sample";
    EXPECT_EQ (Envelope::attack, voice.ampEnv.stage);
    EXPECT_EQ (notePitch (72), voice.targetPitch);
}

// One sample from a fresh voice, computed from the signal chain's laws: the
// string's first value, the optional band-pass, the modulated table read,
// the gains and the first step of the low-pass from rest.
TEST_F (PluckVoiceTest, FirstSampleFollowsTheSignalChain)
{
    const struct
    {
        int wave, bankWave;
        double sign;
        bool preFilterOn;
        float velocity, basePitch, postCutoff, bend, harshTone;
    } cases[] = {
        { 0, 0, 5.0, false, 1.0f, 0.0f, 10.0f, 0.0f, 8.0f },
        { 1, 1, 5.0, false, 0.7f, 1.0f, 4.0f, 0.0f, 8.0f },
        { 2, 1, -5.0, false, 0.7f, 1.0f, 4.0f, 0.0f, 8.0f },
        { 3, 6, 5.0, true, 0.4f, -1.0f, 7.0f, 0.5f, 8.0f },
        { 5, 6, 5.0, false, 1.0f, 0.0f, 2.0f, -1.0f, 8.0f }, // out of range: the triangle
        { -1, 0, 5.0, true, 0.9f, 2.0f, 10.0f, 0.0f, 8.0f }, // out of range: the sine
        // A burst strong enough on its first sample for the string to move
        // the read phase visibly, raw and through the band-pass.
        { 0, 0, 5.0, false, 1.0f, 0.0f, 10.0f, 0.0f, 4000.0f },
        { 0, 0, 5.0, true, 1.0f, 0.0f, 10.0f, 0.0f, 4000.0f },
    };
    const double sr = 48000.0;
    Signals sig (16);
    // Fixed first values make the string's drive and the harmonics term known numbers.
    sig.exciter[0] = 0.8f;
    sig.harmonics[0] = -0.9f;
    auto s = sig.state (sr);
    // With the vibrato phase at a quarter cycle, an amplitude of 0.05 adds exactly 0.05 to the
    // pitch.
    s.vibrato.amplitude = 0.05f;
    s.velToTone = 2.0f;
    s.velToVolume = 3.0f;
    s.harmonicsAmt = 5.0f;
    s.harmonicsKeyFollow = 2.0f;
    s.detune = 0.02f;
    s.preCutoff = 6.0f;
    s.preRes = 3.0f;
    s.postRes = 1.5f;
    s.attack = 1.0f;
    const auto& bank = WaveBank::get();

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("wave " + std::to_string (c.wave));
        s.wave = c.wave;
        s.preFilterOn = c.preFilterOn;
        s.basePitch = c.basePitch;
        s.postCutoff = c.postCutoff;
        s.bend = c.bend;
        s.harshTone = c.harshTone;
        PluckVoice v;
        v.prepare (sr);
        // The oscillator read starts from phase 0.3, before the modulation is added.
        v.phase = 0.3f;
        v.begin (62, c.velocity, s, -100.0f);
        const auto out = render (v, s, 1);

        const double tone = c.harshTone + 2.0 * c.velocity;
        const double volume = 3.0 + 7.0 * c.velocity;
        // Pitch before vibrato and detune; key 62 is 5 - 7 / 12, about 4.417.
        const double pb = notePitch (62) + c.bend;
        // Adds the vibrato's 0.05 and the detune's 0.02.
        const double p = pb + 0.05 + 0.02;

        // The string's first write: its line is empty, so only the drive counts, 0.1 * exciter *
        // tone times the exciter envelope's first level, one attack step of timeLaw (0) = 0.002 s
        // (1 / 96 at 48 kHz), then 10 tanh (x / 10).
        double y = 10.0 * std::tanh (0.1 * (0.1 * 0.8 * tone * attackStep (timeLaw (0.0), sr)));
        if (c.preFilterOn)
        {
            // First band-pass step from rest: the band output is g / (1 + g (g + k)) times the
            // input, scaled by k; a pre cutoff of 6 is hz (6) = 880 Hz.
            const double k = dampingOf (3.0);
            const double g = tunedG (hz (6.0), sr);
            y = k * (g / (1.0 + g * (g + k))) * y;
        }
        // harmonicsAmt 5 less keyFollow 2 leaves 3, plus 0.1 * key * 2 with the bent pitch clamped
        // to [0, 10].
        const double amount = 3.0 + 0.1 * std::clamp (pb, 0.0, 10.0) * 2.0;
        // Read phase: the start phase plus 0.1 * velocity times the string output and 0.1 *
        // harmonics noise * the harmonics envelope's first level (one step of its fixed 2 ms
        // attack) * amount.
        const double q = 0.3 + 0.1 * c.velocity * (y + 0.1 * -0.9 * attackStep (0.002, sr) * amount);

        const double f = hz (p + c.basePitch);
        // The bank picks a level and a crossfade toward the next level from the played frequency.
        const auto choice = WaveBank::chooseLevel ((float) f, (float) sr);
        // Linear interpolation over a 2048-point cycle, indexed by the fractional part of the read
        // phase.
        const auto interpolate = [q] (const float* t) {
            const double position = (q - std::floor (q)) * 2048.0;
            const int j = (int) position;
            return t[j] + (position - j) * (t[j + 1] - t[j]);
        };
        const double a = interpolate (bank.levelData (c.bankWave, choice.level));
        // The next level is capped at 9.
        const double b = interpolate (bank.levelData (c.bankWave, std::min (choice.level, 8) + 1));
        const double w = a + choice.crossfade * (b - a);

        // sign carries a fixed gain of 5 and, for the ramp, the saw table's inversion; the
        // amplitude envelope's first level is one attack step of timeLaw (1) = 0.007 s, 1 / 336 at
        // 48 kHz.
        const double x = c.sign * w * attackStep (timeLaw (1.0), sr) * volume * 0.1;
        // The post cutoff tracks pitch toward 10: a cutoff of 4 at key 62 gives 4 + 0.4417 * 6,
        // about 6.65.
        const double cutoff = std::clamp (c.postCutoff + 0.1 * pb * (10.0 - c.postCutoff), 0.0, 10.0);
        const double g = tunedG (hz (cutoff), sr);
        const double k = dampingOf (1.5);
        // First low-pass step from rest: g^2 / (1 + g (g + k)) times the input, times 0.8.
        const double expected = 0.8 * g * g / (1.0 + g * (g + k)) * x;

        EXPECT_NEAR (expected, out[0], 2.0e-4 * std::abs (expected) + 1.0e-9);
        // Guards against every case passing by being near zero.
        EXPECT_GT (std::abs (expected), 1.0e-6);
    }
}

TEST_F (PluckVoiceTest, RampIsTheSawInvertedAndTriangleReadsTheTriangleTable)
{
    state.harshTone = 10.0f;
    state.harmonicsAmt = 3.0f;
    state.sustain = 8.0f;
    state.preFilterOn = true;
    const auto& bank = WaveBank::get();
    const auto run = [&] (int wave, PluckVoice& v) {
        state.wave = wave;
        v.prepare (44100.0);
        v.begin (57, 0.8f, state, -100.0f);
        return render (v, state, 4000);
    };

    PluckVoice sawVoice, rampVoice, triangleVoice, sineVoice;
    const auto saw = run (1, sawVoice);
    const auto ramp = run (2, rampVoice);
    const auto triangle = run (3, triangleVoice);
    const auto sine = run (0, sineVoice);

    EXPECT_GT (rms (saw, 1.0, 0.0, 4000.0), 0.01);
    for (size_t i = 0; i < saw.size(); ++i)
        ASSERT_EQ (-saw[i], ramp[i]) << "sample " << i;
    EXPECT_NE (saw, triangle);
    EXPECT_NE (sine, triangle);

    // Tells which wave's tables a pointer lies in, by address range.
    const auto inWave = [&bank] (const float* table, int wave) {
        const auto& t = bank.tables[(size_t) wave];
        return table >= t.data() && table < t.data() + t.size();
    };
    EXPECT_TRUE (inWave (sawVoice.table, 1));
    EXPECT_TRUE (inWave (rampVoice.table, 1));
    // The triangle wave reads the bank's wave 6, for the current level and for the crossfade
    // level.
    EXPECT_TRUE (inWave (triangleVoice.table, 6));
    EXPECT_TRUE (inWave (triangleVoice.nextTable, 6));
    EXPECT_TRUE (inWave (sineVoice.table, 0));
}

TEST_F (PluckVoiceTest, LoopLengthFollowsTheStringPitchWithinItsLimits)
{
    const struct
    {
        double sampleRate;
        int note;
        float bend, detune, transientAmt;
        int samples;
        // The transient's 2 ms attack is 88.2 samples at 44.1 kHz; on the control tick of the 17th
        // sample its level has taken 16 steps, 16 / 88.2, times the depth of 0.06.
        double pitchOffset; // the transient envelope's level times its depth
    } cases[] = {
        { 44100.0, 69, 0.0f, 0.0f, 0.0f, 1, 0.0 },
        { 48000.0, 45, 0.0f, 0.01f, 0.0f, 1, 0.0 },
        { 44100.0, 127, 0.0f, 0.0f, 0.0f, 1, 0.0 },       // 3.02 samples, inside
        { 44100.0, 0, -3.0f, 0.0f, 0.0f, 1, 0.0 },        // 42800 samples: upper limit
        { 96000.0, 0, -2.0f, 0.0f, 0.0f, 1, 0.0 },        // upper limit at 96 kHz
        { 44100.0, 127, 1.0f, 0.0f, 0.0f, 1, 0.0 },       // 1.26 samples: lower limit
        { 44100.0, 127 + 128, 4.0f, 0.5f, 0.0f, 1, 0.0 }, // far above the sample rate
        { 44100.0, 60, 0.0f, 0.0f, 0.06f, 1, 0.0 },       // no transient before its first step
        { 44100.0, 60, 0.0f, 0.0f, 0.06f, 17, 0.06 * 16.0 / 88.2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("note " + std::to_string (c.note) + " bend " + std::to_string (c.bend) + " at "
                      + std::to_string (c.sampleRate));
        Signals sig (32);
        auto s = sig.state (c.sampleRate);
        s.bend = c.bend;
        s.detune = c.detune;
        s.transientAmt = c.transientAmt;
        PluckVoice v;
        v.prepare (c.sampleRate);
        // The render below takes the control tick on its first sample, which sets loopLength and
        // increment.
        v.begin (c.note, 1.0f, s, -100.0f);
        render (v, s, c.samples);

        const double p = notePitch (c.note) + c.bend + c.detune;
        const double size = lineSize (c.sampleRate);
        // Loop length is the period in samples less half a sample, clamped to [2, size - 4]: note
        // 69 at 44.1 kHz gives 100.23 - 0.5 = 99.73, and note 0 bent down 3 octaves would need
        // about 42800, more than the 8824 allowed.
        const double expected = std::clamp (c.sampleRate / hz (p + c.pitchOffset) - 0.5, 2.0, size - 4.0);
        EXPECT_NEAR (expected, v.loopLength, 2.0e-6 * expected);
        // The increment is the fractional part of f / sr, so a pitch far above the sample rate
        // still gives a value in [0, 1); the transient's pitch offset reaches the loop length
        // only.
        EXPECT_NEAR (std::fmod (hz (p) / c.sampleRate, 1.0), v.increment, 1.0e-5)
            << "the transient does not reach the oscillator";
    }
}

// The string: interpolated read `loopLength` back (wrapping at both ends),
// two-point average, 0.999 loss, 10 tanh(x / 10), written back in place.
TEST_F (PluckVoiceTest, StringRecursion)
{
    const int size = lineSize (44100.0);
    for (const int startWrite : { 90, size - 8 })
    {
        SCOPED_TRACE ("write position " + std::to_string (startWrite));
        Signals sig (32);
        // Silencing the exciter removes the drive, leaving the recursion alone.
        std::fill (sig.exciter.begin(), sig.exciter.end(), 0.0f);
        auto s = sig.state (44100.0);
        PluckVoice v;
        v.prepare (44100.0);
        v.begin (69, 1.0f, s, -100.0f);
        // One sample sets loopLength before the line is overwritten.
        render (v, s, 1);
        std::mt19937 random (3);
        // Noise in [-15, 15) drives the limiter well into its curve.
        for (auto& x : v.stringLine)
            x = (float) (random() / 4294967296.0 * 30.0 - 15.0);
        // size - 8 puts the write near the end so that it wraps within the 15 steps.
        v.stringWrite = startWrite;
        v.lastRead = 4.0f;

        for (int n = 1; n < 16; ++n)
        {
            const std::vector<float> line = v.stringLine;
            const int write = v.stringWrite;
            // The read position is formed in single precision.
            float r = (float) write - v.loopLength;
            // At write 90 a loop of about 99.7 reads before index 0 and wraps to the line's end.
            if (r < 0.0f)
                r += (float) size;
            const int j = (int) r;
            // The interpolation partner wraps from the last index to 0.
            const int next = (j + 1) % size;
            const double x = line[(size_t) j] + (r - j) * (line[(size_t) next] - line[(size_t) j]);
            const double y = 10.0 * std::tanh (0.1 * (0.999 * 0.5 * (v.lastRead + x)));

            render (v, s, 1);
            ASSERT_NEAR (y, v.stringLine[(size_t) write], 2.0e-5) << "sample " << n;
            ASSERT_NEAR (x, v.lastRead, 2.0e-5);
            ASSERT_EQ ((write + 1) % size, v.stringWrite);
        }
    }
}

// A stretch of the string, whether its limiter runs on lanes of four (every
// read behind the stretch's first write) or sample by sample, writes what
// the serial recursion with tanhFast writes, bit for bit: quiet strings (the
// series alone), loud ones (both forms in a register), saturated ones (past
// the exponential's hold), long and short loops, whole and partial groups,
// writes wrapping.
TEST_F (PluckVoiceTest, StringStretchEqualsTheSerialRecursionBitForBit)
{
    const int size = lineSize (44100.0);
    for (const int note : { 40, 100, 110, 120 })
        for (const float amplitude : { 0.3f, 3.0f, 300.0f, 3000.0f })
            for (const int startWrite : { 90, size - 7 })
                for (const int length : { 16, 7 })
                {
                    SCOPED_TRACE ("note " + std::to_string (note) + ", amplitude " + std::to_string (amplitude) + ", write "
                                  + std::to_string (startWrite) + ", " + std::to_string (length) + " samples");
                    auto s = signals.state (44100.0);
                    s.harshTone = 8.0f;
                    s.sustain = 10.0f;
                    PluckVoice v;
                    v.prepare (44100.0);
                    v.begin (note, 1.0f, s, -100.0f);
                    // One control period sets loopLength and leaves the exciter envelope part-way
                    // up its attack before the line is overwritten.
                    render (v, s, controlPeriod);
                    std::mt19937 random (11);
                    for (auto& x : v.stringLine)
                        x = (float) (random() / 4294967296.0 * 2.0 - 1.0) * amplitude;
                    v.stringWrite = startWrite;
                    // The first average pairs this with the first read.
                    v.lastRead = 0.5f * amplitude;

                    std::vector<float> line = v.stringLine;
                    // A copy of the exciter envelope ticks once per sample here, matching the
                    // drive the voice computes.
                    Envelope exciter = v.exciterEnv;
                    int write = v.stringWrite;
                    float last = v.lastRead;
                    for (int n = 0; n < length; ++n)
                    {
                        float r = (float) write - v.loopLength;
                        if (r < 0.0f)
                            r += (float) size;
                        const int j = (int) r;
                        const int next = (j + 1) % size;
                        const float x = line[(size_t) j] + (r - (float) j) * (line[(size_t) next] - line[(size_t) j]);
                        // The drive is the exciter noise times the harsh tone and the envelope,
                        // scaled by 0.1.
                        const float drive = 0.1f * signals.exciter[(size_t) n] * s.harshTone * exciter.tick();
                        line[(size_t) write] = 10.0f * tanhFast (0.1f * (0.999f * 0.5f * (last + x) + drive));
                        last = x;
                        write = (write + 1) % size;
                    }

                    // The voice renders the same stretch from the untouched state and must
                    // reproduce line, position and last read exactly.
                    render (v, s, length);
                    ASSERT_EQ (write, v.stringWrite);
                    EXPECT_EQ (bitsOf (last), bitsOf (v.lastRead));
                    for (size_t k = 0; k < line.size(); ++k)
                        ASSERT_EQ (bitsOf (line[k]), bitsOf (v.stringLine[k])) << "line position " << k;
                }
}

TEST_F (PluckVoiceTest, BeginSilencesStringAndFiltersWhileThePhaseRunsOn)
{
    state.harshTone = 10.0f;
    state.sustain = 10.0f;
    state.preFilterOn = true;
    voice.begin (50, 1.0f, state, -100.0f);
    render (voice, state, 1000);
    // Values begin must leave alone.
    voice.stamp = 9;
    voice.pendingNote = 41;
    voice.fadeLength = 33;
    const PluckVoice before = voice;
    ASSERT_FALSE (filterIsSilent (before.preFilter));
    ASSERT_FALSE (filterIsSilent (before.postFilter));
    ASSERT_NE (0.0f, before.lastRead);

    // A new note zeroes the string and filter states but keeps the oscillator phase, write
    // position and last tuning until the next control tick, which the reset counter puts on the
    // next sample.
    voice.begin (62, 0.5f, state, -100.0f);

    EXPECT_TRUE (std::all_of (voice.stringLine.begin(), voice.stringLine.end(), [] (float x) { return x == 0.0f; }));
    EXPECT_EQ (0.0f, voice.lastRead);
    EXPECT_TRUE (filterIsSilent (voice.preFilter));
    EXPECT_TRUE (filterIsSilent (voice.postFilter));
    EXPECT_EQ (before.preFilter.g, voice.preFilter.g) << "the tuning stays until the next control sample";
    EXPECT_EQ (before.postFilter.a3, voice.postFilter.a3);
    EXPECT_EQ (before.phase, voice.phase);
    EXPECT_EQ (before.increment, voice.increment);
    EXPECT_EQ (before.stringWrite, voice.stringWrite);
    EXPECT_EQ (before.loopLength, voice.loopLength);
    EXPECT_EQ (before.table, voice.table);
    EXPECT_EQ (9u, voice.stamp);
    EXPECT_EQ (41, voice.pendingNote);
    EXPECT_EQ (33, voice.fadeLength);
    EXPECT_EQ (0, voice.controlCounter);
}

TEST_F (PluckVoiceTest, PreFilterOffLeavesItsStateButRetunesIt)
{
    state.harshTone = 10.0f;
    state.sustain = 10.0f;
    state.preCutoff = 4.0f;
    state.preRes = 2.0f;
    state.preEnvAmt = 5.0f;
    // A copy taken before begin, to play the same note with the band-pass on.
    PluckVoice filtered = voice;

    voice.begin (60, 1.0f, state, -100.0f);
    render (voice, state, 1);
    // On the first control tick the amplitude envelope is still at 0, so the cutoff is the bare
    // setting of 4.
    EXPECT_NEAR (tunedG (hz (4.0), 44100.0), voice.preFilter.g, 1.0e-6);
    EXPECT_NEAR (dampingOf (2.0), voice.preFilter.k, 1.0e-6);
    // 15 more samples bring the voice to the next control tick; the level is read just before it.
    render (voice, state, 15);
    const double level = voice.ampEnv.level;
    render (voice, state, 1);
    // The amplitude envelope sweeps the cutoff by 0.1 * level * 10 * preEnvAmt octaves, here 5 *
    // level on top of 4.
    EXPECT_NEAR (tunedG (hz (4.0 + 0.1 * level * 10.0 * 5.0), 44100.0), voice.preFilter.g, 1.0e-5)
        << "swept by the amplitude envelope";
    const auto plain = render (voice, state, 500);
    // With the band-pass off it is still retuned, yet its state stays at zero.
    EXPECT_TRUE (filterIsSilent (voice.preFilter));

    state.preFilterOn = true;
    filtered.begin (60, 1.0f, state, -100.0f);
    render (filtered, state, 17);
    const auto coloured = render (filtered, state, 500);
    EXPECT_FALSE (filterIsSilent (filtered.preFilter));
    EXPECT_NE (plain, coloured);
}

TEST_F (PluckVoiceTest, GlideRunsAtControlTicks)
{
    for (const float portamento : { 0.0f, -1.0f, 3.0f })
    {
        SCOPED_TRACE ("portamento " + std::to_string (portamento));
        state.portamento = portamento;
        PluckVoice v;
        v.prepare (44100.0);
        v.begin (60, 1.0f, state, notePitch (48));
        // A positive portamento starts from the previous pitch; otherwise the voice jumps to the
        // target.
        EXPECT_EQ (portamento > 0.0f ? notePitch (48) : notePitch (60), v.pitch);

        // Retarget mid-period, as a legato note does.
        render (v, state, 5);
        // Set 5 samples into a period; the next 11 complete it without a tick, and the sample
        // after ticks.
        v.pitch = 3.0f;
        v.targetPitch = notePitch (72);
        render (v, state, 11);
        EXPECT_EQ (3.0f, v.pitch) << "no tick before the period ends";
        render (v, state, 1);

        const double target = notePitch (72);
        // One glide tick covers 16 samples with time constant 0.01 * portamento^2 s: portamento 3
        // gives 0.09 s, 3969 samples, so the gap shrinks by exp (-16 / 3969).
        const double expected =
            portamento > 0.0f ? target + (3.0 - target) * std::exp (-16.0 / (0.01 * 9.0 * 44100.0)) : target;
        if (portamento > 0.0f)
            EXPECT_NEAR (expected, v.pitch, 1.0e-5);
        else
            EXPECT_EQ (notePitch (72), v.pitch);
    }
}

// The glide keeps its factor while portamento and rate stand still: tick by
// tick, through changes of either and spells without glide, the pitch is
// one glideStep from the last bit for bit.
TEST_F (PluckVoiceTest, KeptGlideFactorFollowsPortamentoAndRate)
{
    const struct
    {
        float portamento;
        double sampleRate;
    } ticks[] = {
        { 3.0f, 44100.0 },
        { 3.0f, 44100.0 },
        { 5.0f, 44100.0 },
        { 5.0f, 96000.0 },
        { 0.0f, 96000.0 },
        { 5.0f, 96000.0 },
        { -1.0f, 48000.0 },
        { 5.0f, 48000.0 },
        { 0.2f, 48000.0 },
        { 0.2f, 44100.0 },
    };
    state.portamento = 3.0f;
    PluckVoice v;
    v.prepare (44100.0);
    v.begin (60, 1.0f, state, notePitch (48));
    int moved = 0;
    for (const auto& t : ticks)
    {
        SCOPED_TRACE ("portamento " + std::to_string (t.portamento) + " at " + std::to_string (t.sampleRate));
        state.portamento = t.portamento;
        state.sampleRate = t.sampleRate;
        // Targets alternate so that every tick has somewhere to move.
        v.targetPitch = moved % 2 == 0 ? notePitch (72) : notePitch (40);
        // The reference glide step at this tick's portamento and rate must match bit for bit, so a
        // kept factor must be renewed whenever either changes.
        const float expected = Reference::glideStep (v.pitch, v.targetPitch, t.portamento, (float) t.sampleRate);
        const float before = v.pitch;
        render (v, state, controlPeriod);
        EXPECT_EQ (bitsOf (expected), bitsOf (v.pitch));
        moved += v.pitch != before ? 1 : 0;
    }
    // Every tick, those without glide included, moved the pitch.
    EXPECT_EQ (moved, (int) std::size (ticks));
}

TEST_F (PluckVoiceTest, VibratoAppliesAfterItsDelayWithoutFadeIn)
{
    state.vibrato.amplitude = 1.0f / 12.0f;
    state.sustain = 10.0f;
    const struct
    {
        double sampleRate;
        float delay;
    } cases[] = { { 44100.0, 0.0f }, { 44100.0, -1.0f }, { 44100.0, 0.5f }, { 44100.0, 1.0f }, { 48000.0, 10.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("delay " + std::to_string (c.delay));
        state.sampleRate = c.sampleRate;
        state.vibDelay = c.delay;

        // The first control tick whose countdown, before it, is 16 or less
        // (at 48 kHz the countdown of 48000 passes through 16 exactly).
        int countdown = (int) (c.delay * 0.1 * c.sampleRate);
        int firstTick = 0;
        while (countdown > 16)
        {
            countdown -= 16;
            ++firstTick;
        }

        PluckVoice v;
        v.prepare (c.sampleRate);
        v.begin (69, 1.0f, state, -100.0f);
        if (firstTick > 0)
        {
            render (v, state, 16 * firstTick);
            // Before the vibrato starts the increment is the plain 440 Hz.
            EXPECT_NEAR (440.0 / c.sampleRate, v.increment, 1.0e-8);
        }
        render (v, state, 1);
        ASSERT_TRUE (v.active);
        // Full depth on its first tick: 1 / 12 octave, one semitone above 440 Hz.
        EXPECT_NEAR (hz (5.0 + 1.0 / 12.0) / c.sampleRate, v.increment, 1.0e-8) << "full depth at once";
    }
}

TEST_F (PluckVoiceTest, KeyTrackingCurvesOfHarmonicsAndPostFilter)
{
    const struct
    {
        int note;
        float bend;
    } pitches[] = { { 69, -6.5f }, { 33, 0.0f }, { 72, 0.0f }, { 105, 0.0f }, { 69, 6.0f }, { 64, 0.3f } };
    const struct
    {
        float amount, keyFollow;
    } depths[] = { { 4.0f, 3.0f }, { 9.0f, 1.5f }, { 1.0f, 2.0f } };
    state.postCutoff = 3.0f;
    state.postRes = 2.0f;

    for (const int shape : { -1, 0, 1, 2, 3, 9 })
        for (const bool reverse : { true, false })
            for (const auto& pitch : pitches)
                for (const auto& depth : depths)
                {
                    SCOPED_TRACE ("shape " + std::to_string (shape) + (reverse ? " reverse" : "") + " note "
                                  + std::to_string (pitch.note) + " bend " + std::to_string (pitch.bend));
                    state.harmonicsShape = shape;
                    state.postTrackShape = shape;
                    state.harmonicsReverse = reverse;
                    state.bend = pitch.bend;
                    state.harmonicsAmt = depth.amount;
                    state.harmonicsKeyFollow = depth.keyFollow;
                    PluckVoice v;
                    v.prepare (44100.0);
                    v.begin (pitch.note, 1.0f, state, -100.0f);
                    render (v, state, 1);

                    const double pb = notePitch (pitch.note) + pitch.bend;
                    // With reverse the key is the bent pitch itself; without it, 10 minus the
                    // pitch; either is clamped to [0, 10].
                    const double key = std::clamp (reverse ? pb : 10.0 - pb, 0.0, 10.0);
                    // The keyFollow share of the amount is moved onto the key curve: amount 4 and
                    // keyFollow 3 give 1 + 0.3 * curve (key).
                    const double expected = std::clamp ((double) depth.amount - depth.keyFollow, 0.0, 6.0)
                                            + 0.1 * curve (key, shape) * depth.keyFollow;
                    EXPECT_NEAR (expected, v.harmonicsAmount, 1.0e-5);

                    // The shape bends the cutoff after tracking: 3 + 0.7 * pitch, clamped to [0,
                    // 10].
                    const double cutoff = curve (std::clamp (3.0 + 0.1 * pb * 7.0, 0.0, 10.0), shape);
                    EXPECT_NEAR (tunedG (hz (cutoff), 44100.0), v.postFilter.g, 1.0e-5 * v.postFilter.g);
                    EXPECT_NEAR (dampingOf (2.0), v.postFilter.k, 1.0e-6);
                }
}

TEST_F (PluckVoiceTest, PluckedNoteSoundsAtItsPitchAndDecays)
{
    for (const double sr : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE ("at " + std::to_string (sr));
        const int length = (int) sr;
        Signals sig (length);
        auto s = sig.state (sr);
        s.wave = 0;
        s.harshTone = 10.0f;
        s.decay = 5.0f;
        s.sustain = 0.0f;
        PluckVoice v;
        v.prepare (sr);
        v.begin (69, 1.0f, s, -100.0f);

        std::vector<float> out ((size_t) length, 0.0f), string ((size_t) length, 0.0f);
        const int size = (int) v.stringLine.size();
        for (int i = 0; i < length; ++i)
        {
            v.render (out.data(), i, 1, s);
            // The value the string just wrote lies one behind the write position, wrapped.
            string[(size_t) i] = v.stringLine[(size_t) ((v.stringWrite + size - 1) % size)];
        }
        ASSERT_TRUE (v.active);

        // A noise burst need not leave the fundamental strongest: the
        // string's strongest partial must be a harmonic of 440 Hz.
        const double partial = strongestFrequency (string, sr);
        // The nearest whole multiple of 440 Hz names the partial.
        const double harmonic = std::round (partial / 440.0);
        EXPECT_GE (harmonic, 1.0);
        EXPECT_NEAR (0.0, centsBetween (partial / harmonic, 440.0), 3.0) << "the string, partial " << harmonic;
        EXPECT_NEAR (0.0, centsBetween (strongestFrequency (out, sr), 440.0), 3.0) << "the output";

        // The string loses 0.999 and the average's cos (pi f / sr) per
        // period: at most 0.63 of its fundamental is left after 0.7 s.
        EXPECT_LT (rms (string, sr, 0.8, 0.9), 0.7 * rms (string, sr, 0.1, 0.2));
        EXPECT_GT (rms (string, sr, 0.1, 0.2), 0.1);
        EXPECT_LT (rms (out, sr, 0.8, 0.9), 0.25 * rms (out, sr, 0.0, 0.1));
    }
}

TEST_F (PluckVoiceTest, PhaseStaysInsideTheCycleAtExtremePitch)
{
    state.wave = 1;
    state.basePitch = 2.0f;
    state.bend = 2.0f;
    state.detune = 0.37f;
    state.harshTone = 10.0f;
    state.sustain = 10.0f;
    state.harmonicsAmt = 6.0f;
    // A key above 127 plus base pitch, bend and detune drives the frequency far above the sample
    // rate.
    voice.begin (127 + 128, 1.0f, state, -100.0f);
    std::vector<float> out (4000, 0.0f);
    for (int i = 0; i < 4000; ++i)
    {
        voice.render (out.data(), i, 1, state);
        ASSERT_GE (voice.phase, 0.0f) << "sample " << i;
        ASSERT_LT (voice.phase, 1.0f) << "sample " << i;
        ASSERT_TRUE (std::isfinite (out[(size_t) i])) << "sample " << i;
    }
    EXPECT_GE (voice.increment, 0.0f);
    EXPECT_LT (voice.increment, 1.0f);
}

// The oscillator read in SIMD lanes against the exact scalar read: floor of
// the offset phase, the position gated to the cycle, the clamped index,
// interpolation and crossfade, bit for bit, over a table of modulations
// (signed zeros, whole cycles, the edge below 1, beyond 2^23 and 2^31,
// infinities and NaN), stretches whole and partial.
TEST_F (PluckVoiceTest, OscillatorLanesReadAsTheExactScalarRead)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float modulations[] = { 0.0f, -0.0f, 0.3f, -0.3f, 1.0f, -1.0f, 0.99999994f, -1.0e-8f,
                                  5.75f, -7.25f, 1.0e7f, -1.0e7f, 3.0e9f, -3.0e9f, 8388609.0f, -2147483648.0f,
                                  inf, -inf, nan, 0.5f, -2.5f, 1.0e-30f, -0.75f, 0.125f };
    constexpr int count = (int) (sizeof (modulations) / sizeof (modulations[0]));

    const auto exactRead = [] (const PluckVoice& v, float phase, float modulation) {
        // floor takes the fractional part of the offset phase; infinities and NaN leave u outside
        // [0, 1), and the position falls back to 0.
        const float q = phase + modulation;
        const float u = q - std::floor (q);
        const float position = u >= 0.0f && u < 1.0f ? u * (float) WaveBank::cycleLength : 0.0f;
        // The index is clamped to the cycle, so a position that rounds up to the cycle length
        // still reads inside the table.
        const int j = std::clamp ((int) position, 0, WaveBank::cycleLength - 1);
        return Reference::readWave (v.table, v.nextTable, v.crossfade, j, position - (float) j);
    };

    // Rising tables that start at -0, on which a -0 fraction part in place of
    // floor's +0 would show.
    std::vector<float> low ((size_t) WaveBank::levelStride), high ((size_t) WaveBank::levelStride);
    for (size_t k = 0; k < low.size(); ++k)
    {
        // Each table rises over the cycle and repeats, so every index gives a distinct value.
        low[k] = (float) (k % (size_t) WaveBank::cycleLength) / (float) WaveBank::cycleLength;
        high[k] = 0.5f * low[k] * low[k];
    }
    low[0] = low.back() = high[0] = high.back() = -0.0f;

    for (const float crossfade : { 0.0f, 0.37f })
    {
        for (const float startPhase : { 0.0f, -0.0f, 0.999f, 0.4f })
        {
            for (const int length : { controlPeriod, 13, 1 })
            {
                SCOPED_TRACE ("crossfade " + std::to_string (crossfade) + ", phase " + std::to_string (startPhase)
                              + ", " + std::to_string (length) + " samples");
                PluckVoice v;
                v.table = low.data();
                v.nextTable = high.data();
                v.crossfade = crossfade;
                v.increment = 0.071f;
                // The modulations are fed in chunks of `length`, each from the same start phase.
                for (int first = 0; first < count; first += length)
                {
                    v.phase = startPhase;
                    const int n = std::min (length, count - first);
                    // The 32-byte-aligned buffer holds the chunk's modulations and gets the read
                    // samples back in their place.
                    alignas (32) float samples[controlPeriod] {};
                    std::copy (modulations + first, modulations + first + n, samples);

                    PluckVoice exact = v;
                    std::vector<float> expected;
                    for (int k = 0; k < n; ++k)
                    {
                        expected.push_back (exactRead (exact, exact.phase, samples[k]));
                        // The exact form wraps the phase with one subtraction, which an increment
                        // below 1 allows.
                        exact.phase += exact.increment;
                        if (exact.phase >= 1.0f)
                            exact.phase -= 1.0f;
                    }

                    Reference::readOscillator (v, samples, n);
                    for (int k = 0; k < n; ++k)
                        EXPECT_EQ (bitsOf (expected[(size_t) k]), bitsOf (samples[k])) << "modulation " << modulations[first + k];
                    EXPECT_EQ (exact.phase, v.phase);
                }
            }
        }
    }
}

TEST_F (PluckVoiceTest, VoiceEndsOnTheSampleItsAmplitudeEnds)
{
    state.harshTone = 10.0f;
    state.release = 1.0f;
    state.sustain = 10.0f;
    voice.begin (60, 1.0f, state, -100.0f);
    render (voice, state, 2000);
    voice.release();

    // A copy of the released amplitude envelope counts the samples until it goes idle.
    Envelope reference = voice.ampEnv;
    int length = 0;
    while (reference.stage != Envelope::idle)
    {
        reference.tick();
        ++length;
    }

    const int write = voice.stringWrite;
    const float marker = 0.25f;
    std::vector<float> out (20000, marker);
    // Starting at offset 100 checks that the voice writes nothing before its start.
    voice.render (out.data(), 100, 10000, state);

    EXPECT_FALSE (voice.active);
    // The string advanced once per sample up to the envelope's end and no further.
    EXPECT_EQ ((write + length) % (int) voice.stringLine.size(), voice.stringWrite) << "returned on the last sample";
    // The last sample of the envelope still carries the low-pass output.
    EXPECT_NE (marker, out[(size_t) (100 + length - 1)]) << "the low-pass still rings on the last sample";
    for (size_t i = (size_t) (100 + length); i < out.size(); ++i)
        ASSERT_EQ (marker, out[i]) << "sample " << i << " after the end";
    for (size_t i = 0; i < 100; ++i)
        ASSERT_EQ (marker, out[i]);
}

TEST_F (PluckVoiceTest, SplittingACallChangesNothingAndAnEmptyCallIsANoOp)
{
    state.harshTone = 6.0f;
    state.sustain = 5.0f;
    state.preFilterOn = true;
    state.transientAmt = 0.04f;
    voice.begin (57, 0.8f, state, -100.0f);
    PluckVoice split = voice;

    const auto whole = render (voice, state, 100);

    std::vector<float> pieces (100, 0.0f);
    // Counts of 0 and -3 must do nothing; the pieces of 7, 13, 45 and 35 add up to the 100 of the
    // whole.
    for (const auto& [start, count] : { std::pair { 0, 7 }, { 7, 0 }, { 7, -3 }, { 7, 13 }, { 20, 45 }, { 65, 35 } })
        split.render (pieces.data(), start, count, state);

    EXPECT_EQ (whole, pieces);
    EXPECT_EQ (voice.controlCounter, split.controlCounter);
    EXPECT_EQ (voice.stringWrite, split.stringWrite);
}

// A voice rendered in pieces of odd sizes (down to one sample a call) equals
// one rendered whole between the same events: notes behind an envelope
// delay, a restart fade, a release and the end, with and without the
// release arriving during the fade.
TEST_F (PluckVoiceTest, PiecesOfAnySizeEqualTheWholeThroughFadeDelayReleaseAndEnd)
{
    state.harshTone = 8.0f;
    state.sustain = 6.0f;
    state.release = 1.5f;
    state.envDelay = 41;
    state.preFilterOn = true;
    state.preEnvAmt = 2.0f;
    state.harmonicsAmt = 3.0f;
    state.transientAmt = 0.05f;
    state.portamento = 3.0f;
    constexpr int total = 40000;

    const struct
    {
        const char* name;
        int restartAt, releaseAt;
    } scenarios[] = { { "release after the handover", 150, 2130 }, { "release during the fade", 150, 203 } };

    // Renders the scenario in pieces cycling through `pieces`, or whole
    // between events when it is empty, until the voice ends.
    const auto play = [this] (const auto& scenario, const std::vector<int>& pieces, PluckVoice& v) {
        v.prepare (44100.0);
        v.begin (57, 0.8f, state, notePitch (50));
        std::vector<float> out ((size_t) total, 0.0f);
        size_t piece = 0;
        int at = 0;
        for (const int end : { scenario.restartAt, scenario.releaseAt, total })
        {
            for (int i = at; i < end && v.active;)
            {
                // With no pieces, each stretch between events is one call.
                const int count = pieces.empty() ? end - i : std::min (pieces[piece++ % pieces.size()], end - i);
                v.render (out.data(), i, count, state);
                i += count;
            }
            if (end == scenario.restartAt)
                scheduleRestartOf (v, 64, 97);
            if (end == scenario.releaseAt)
                v.release();
            at = end;
        }
        return out;
    };

    // Pieces of 1, 16 and odd sizes fall on, across and between control ticks.
    const std::vector<int> patterns[] = { { 1 }, { 3, 5, 7 }, { 13, 2, 17, 1, 31 }, { 16 }, { 250, 9 } };
    for (const auto& scenario : scenarios)
    {
        PluckVoice whole;
        const auto expected = play (scenario, {}, whole);
        EXPECT_FALSE (whole.active) << scenario.name << ": the voice ends";
        EXPECT_EQ (64, whole.note);

        for (const auto& pattern : patterns)
        {
            SCOPED_TRACE (std::string (scenario.name) + ", pieces of " + std::to_string (pattern.front()) + " first");
            PluckVoice pieces;
            EXPECT_EQ (expected, play (scenario, pattern, pieces));
            EXPECT_FALSE (pieces.active);
            EXPECT_EQ (whole.stringWrite, pieces.stringWrite);
            EXPECT_EQ (whole.phase, pieces.phase);
            EXPECT_EQ (whole.pitch, pieces.pitch);
            EXPECT_EQ (whole.controlCounter, pieces.controlCounter);
            EXPECT_EQ (whole.postFilter.ic1eq, pieces.postFilter.ic1eq);
        }
    }
}

// The stages run four samples at a time, whole groups in registers and a
// short last group sample by sample: a voice rendered in pieces of one and
// of odd sizes (every group short) equals one rendered whole, bit for bit,
// from long string loops at low notes to the shortest at the top, with the
// band-pass on and off, a wave crossfaded between levels or not.
TEST_F (PluckVoiceTest, GroupedStagesEqualSampleBySampleAtAnyNote)
{
    state.harshTone = 9.0f;
    state.sustain = 7.0f;
    state.preEnvAmt = 2.0f;
    state.preRes = 3.0f;
    state.harmonicsAmt = 4.0f;
    state.postRes = 2.5f;
    state.postCutoff = 6.0f;
    constexpr int total = 3000;

    const auto play = [this] (int note, const std::vector<int>& pieces, PluckVoice& v) {
        v.prepare (44100.0);
        v.begin (note, 0.9f, state, -100.0f);
        std::vector<float> out ((size_t) total, 0.0f);
        size_t piece = 0;
        for (int i = 0; i < total;)
        {
            const int count = std::min (pieces[piece++ % pieces.size()], total - i);
            v.render (out.data(), i, count, state);
            i += count;
        }
        return out;
    };

    const std::vector<int> patterns[] = { { 1 }, { 3, 5, 7 }, { 2, 9, 6, 11 } };
    bool crossfaded = false, plain = false;
    for (const bool preFilterOn : { false, true })
    {
        state.preFilterOn = preFilterOn;
        for (const int note : { 24, 50, 69, 93, 110, 127 })
        {
            PluckVoice whole;
            // A single piece of the whole length renders in one call.
            const auto expected = play (note, { total }, whole);
            (whole.crossfade > 0.0f ? crossfaded : plain) = true;
            ASSERT_GT (rms (expected, 44100.0, 0.0, (double) total / 44100.0), 1.0e-4) << "note " << note;

            for (const auto& pattern : patterns)
            {
                SCOPED_TRACE ("note " + std::to_string (note) + (preFilterOn ? ", band-pass" : "") + ", pieces of "
                              + std::to_string (pattern.front()) + " first");
                PluckVoice pieces;
                EXPECT_EQ (expected, play (note, pattern, pieces));
                EXPECT_EQ (whole.stringLine, pieces.stringLine);
                EXPECT_EQ (whole.lastRead, pieces.lastRead);
                EXPECT_EQ (whole.phase, pieces.phase);
                EXPECT_EQ (bitsOf (whole.preFilter.ic1eq), bitsOf (pieces.preFilter.ic1eq));
                EXPECT_EQ (bitsOf (whole.preFilter.ic2eq), bitsOf (pieces.preFilter.ic2eq));
                EXPECT_EQ (bitsOf (whole.postFilter.ic1eq), bitsOf (pieces.postFilter.ic1eq));
                EXPECT_EQ (bitsOf (whole.postFilter.ic2eq), bitsOf (pieces.postFilter.ic2eq));
            }
        }
    }
    EXPECT_TRUE (crossfaded && plain) << "the notes cover crossfaded and plain wave levels";
}

// Whole groups and single samples (every group short) step the filters in
// their folded form: over the tuning extremes of both filters the two give
// the same output and the same filter states and outputs bit for bit.
TEST_F (PluckVoiceTest, GroupedFiltersEqualTheFilterStepsAtEveryTuning)
{
    const struct
    {
        float preCutoff, preRes, preEnvAmt, postCutoff, postRes;
        int postTrackShape, note;
    } cases[] = {
        { 5.0f, 0.0f, 0.0f, 10.0f, 0.0f, 0, 60 },
        { 1.0f, 10.0f, 0.0f, 0.0f, 10.0f, 0, 36 },
        { 9.5f, 10.0f, 6.0f, 3.0f, 10.0f, 1, 84 },
        { 0.0f, 4.0f, 10.0f, 7.0f, 0.0f, 2, 100 },
        { 14.0f, 7.0f, -5.0f, 10.0f, 5.0f, 1, 120 },
    };
    // 156 control periods make 2496 samples.
    constexpr int total = 156 * controlPeriod;
    const auto sameFilter = [] (const Svf& a, const Svf& b) {
        return bitsOf (a.ic1eq) == bitsOf (b.ic1eq) && bitsOf (a.ic2eq) == bitsOf (b.ic2eq)
               && bitsOf (a.low) == bitsOf (b.low) && bitsOf (a.band) == bitsOf (b.band)
               && bitsOf (a.high) == bitsOf (b.high);
    };
    state.harshTone = 10.0f;
    state.sustain = 8.0f;
    state.harmonicsAmt = 5.0f;
    for (const auto& c : cases)
    {
        state.preCutoff = c.preCutoff;
        state.preRes = c.preRes;
        state.preEnvAmt = c.preEnvAmt;
        state.postCutoff = c.postCutoff;
        state.postRes = c.postRes;
        state.postTrackShape = c.postTrackShape;
        for (const bool preFilterOn : { false, true })
        {
            SCOPED_TRACE ("note " + std::to_string (c.note) + ", post res " + std::to_string (c.postRes)
                          + (preFilterOn ? ", band-pass res " + std::to_string (c.preRes) : ""));
            state.preFilterOn = preFilterOn;
            PluckVoice grouped, single;
            for (auto* v : { &grouped, &single })
            {
                v->prepare (44100.0);
                v->begin (c.note, 1.0f, state, -100.0f);
            }
            std::vector<float> expected ((size_t) total, 0.0f), actual ((size_t) total, 0.0f);
            // One voice renders whole periods; the other renders the same samples one call each,
            // and their filters must agree at each period's end.
            for (int i = 0; i < total; i += controlPeriod)
            {
                grouped.render (expected.data(), i, controlPeriod, state);
                for (int k = i; k < i + controlPeriod; ++k)
                    single.render (actual.data(), k, 1, state);
                ASSERT_TRUE (sameFilter (grouped.postFilter, single.postFilter)) << "sample " << i;
                ASSERT_TRUE (sameFilter (grouped.preFilter, single.preFilter)) << "sample " << i;
            }
            ASSERT_GT (rms (expected, 44100.0, 0.0, (double) total / 44100.0), 1.0e-5);
            EXPECT_EQ (expected, actual);
        }
    }
}

// Voices rendered side by side, one in each lane of a register, equal the
// same voices rendered one at a time, bit for bit: the output, which sums
// them in voice order, and every voice's state after. Each case starts its
// voices a few samples apart, so that their control ticks fall on
// different samples, and has notes start, restart behind a fade, wait
// behind an envelope delay, release and end inside the calls, which come in
// pieces of several sizes; from two voices (lanes of four) to nine (a
// register of eight and one voice alone), the band-pass on and off.
TEST_F (PluckVoiceTest, VoicesSideBySideEqualOneAtATime)
{
    state.harshTone = 8.0f;
    state.sustain = 5.0f;
    state.release = 0.8f;
    state.preEnvAmt = 2.0f;
    state.preRes = 3.0f;
    state.harmonicsAmt = 3.0f;
    state.transientAmt = 0.04f;
    state.postRes = 2.0f;
    state.postCutoff = 5.0f;
    state.portamento = 2.0f;
    constexpr int total = 6000;

    struct Event
    {
        enum Kind
        {
            start,
            restart,
            release
        } kind;
        int at, voice;
    };
    const struct
    {
        const char* name;
        int voices;
        int envDelay;
        std::vector<Event> events;
    } cases[] = {
        { "two, one ending early", 2, 0, { { Event::start, 0, 0 }, { Event::start, 5, 1 }, { Event::release, 40, 1 } } },
        { "four, a restart and a release", 4, 0, { { Event::start, 0, 0 }, { Event::start, 3, 1 }, { Event::start, 9, 2 }, { Event::start, 22, 3 }, { Event::restart, 517, 1 }, { Event::release, 700, 2 }, { Event::release, 1300, 0 } } },
        { "five behind an envelope delay", 5, 37, { { Event::start, 0, 0 }, { Event::start, 1, 1 }, { Event::start, 7, 2 }, { Event::start, 14, 3 }, { Event::start, 30, 4 }, { Event::restart, 333, 3 }, { Event::release, 900, 4 } } },
        { "six, restarts and releases", 6, 0, { { Event::start, 0, 0 }, { Event::start, 2, 1 }, { Event::start, 5, 2 }, { Event::start, 11, 3 }, { Event::start, 13, 4 }, { Event::start, 29, 5 }, { Event::restart, 401, 0 }, { Event::restart, 402, 5 }, { Event::release, 1100, 2 }, { Event::release, 1101, 3 }, { Event::start, 4500, 2 } } },
        { "nine, past one register", 9, 0, { { Event::start, 0, 0 }, { Event::start, 1, 1 }, { Event::start, 2, 2 }, { Event::start, 3, 3 }, { Event::start, 5, 4 }, { Event::start, 8, 5 }, { Event::start, 13, 6 }, { Event::start, 21, 7 }, { Event::start, 34, 8 }, { Event::restart, 600, 7 }, { Event::release, 1000, 8 }, { Event::release, 1000, 0 } } },
    };
    static constexpr int notes[] = { 40, 52, 59, 64, 69, 76, 83, 95, 110 };

    // Plays the case's events, rendering between them in pieces cycling
    // through `pieces`: each piece by `renderPiece` over the voices sounding.
    const auto play = [this] (const auto& c, const std::vector<int>& pieces, std::vector<PluckVoice>& voices,
                              const auto& renderPiece) {
        // Fresh voices, each prepared, for every run.
        voices.assign ((size_t) c.voices, PluckVoice {});
        for (auto& v : voices)
            v.prepare (44100.0);
        std::vector<float> out ((size_t) total, 0.0f);
        size_t piece = 0, next = 0;
        for (int i = 0; i < total;)
        {
            // All events falling on this sample are applied before rendering on from it.
            for (; next < c.events.size() && c.events[next].at == i; ++next)
            {
                const auto& e = c.events[next];
                auto& v = voices[(size_t) e.voice];
                if (e.kind == Event::start)
                    v.begin (notes[e.voice], 0.5f + 0.05f * (float) e.voice, state, -100.0f);
                else if (e.kind == Event::restart)
                    scheduleRestartOf (v, notes[e.voice] + 2, 89);
                else
                    v.release();
            }
            // A piece never crosses the next event.
            const int until = next < c.events.size() ? c.events[next].at : total;
            const int count = std::min (pieces[piece++ % pieces.size()], until - i);
            // Only active voices are passed, so the set changes as notes start and end.
            std::vector<PluckVoice*> sounding;
            for (auto& v : voices)
                if (v.active)
                    sounding.push_back (&v);
            renderPiece (sounding, out.data(), i, count);
            i += count;
        }
        return out;
    };
    const auto sideBySide = [this] (std::vector<PluckVoice*>& v, float* out, int start, int count) {
        // Renders all the given voices in one call, summing into the same output as the serial
        // form.
        PluckVoice::renderVoices (v.data(), (int) v.size(), out, start, count, state);
    };
    const auto oneAtATime = [this] (std::vector<PluckVoice*>& v, float* out, int start, int count) {
        for (auto* voice : v)
            voice->render (out, start, count, state);
    };
    const auto sameFilter = [] (const Svf& a, const Svf& b) {
        return bitsOf (a.ic1eq) == bitsOf (b.ic1eq) && bitsOf (a.ic2eq) == bitsOf (b.ic2eq)
               && bitsOf (a.low) == bitsOf (b.low) && bitsOf (a.band) == bitsOf (b.band)
               && bitsOf (a.high) == bitsOf (b.high);
    };

    const std::vector<int> patterns[] = { { 32 }, { 5, 32 }, { 1, 3, 17 }, { 250, 7 } };
    for (const auto& c : cases)
    {
        state.envDelay = c.envDelay;
        for (const bool preFilterOn : { false, true })
        {
            state.preFilterOn = preFilterOn;
            for (const auto& pattern : patterns)
            {
                SCOPED_TRACE (std::string (c.name) + (preFilterOn ? ", band-pass" : "") + ", pieces of "
                              + std::to_string (pattern.front()) + " first");
                std::vector<PluckVoice> alone, side;
                const auto expected = play (c, pattern, alone, oneAtATime);
                const auto actual = play (c, pattern, side, sideBySide);
                ASSERT_GT (rms (expected, 44100.0, 0.0, (double) total / 44100.0), 1.0e-4);
                for (size_t i = 0; i < expected.size(); ++i)
                    ASSERT_EQ (bitsOf (expected[i]), bitsOf (actual[i])) << "sample " << i;
                for (size_t k = 0; k < alone.size(); ++k)
                {
                    EXPECT_EQ (alone[k].active, side[k].active) << "voice " << k;
                    EXPECT_EQ (bitsOf (alone[k].phase), bitsOf (side[k].phase)) << "voice " << k;
                    EXPECT_EQ (alone[k].stringWrite, side[k].stringWrite) << "voice " << k;
                    EXPECT_EQ (alone[k].controlCounter, side[k].controlCounter) << "voice " << k;
                    EXPECT_TRUE (sameFilter (alone[k].preFilter, side[k].preFilter)) << "voice " << k;
                    EXPECT_TRUE (sameFilter (alone[k].postFilter, side[k].postFilter)) << "voice " << k;
                }
            }
        }
    }
}

TEST_F (PluckVoiceTest, PlayingAllocatesNothing)
{
    state.harshTone = 10.0f;
    state.sustain = 10.0f;
    state.preFilterOn = true;
    std::vector<float> out (4096, 0.0f);

    // Covers begin, a restart fade, release and a begin with glide; none may allocate.
    AllocationScope scope;
    voice.begin (60, 1.0f, state, -100.0f);
    voice.render (out.data(), 0, 4096, state);
    scheduleRestart (64, 176);
    voice.render (out.data(), 0, 4096, state);
    voice.release();
    voice.begin (62, 0.5f, state, notePitch (60));
    voice.render (out.data(), 0, 4096, state);
    EXPECT_EQ (0u, scope.allocations());
}

// Results kept between control ticks follow every input change between
// blocks: after each change a held voice's next tick tunes exactly as a
// voice started fresh on the new settings.
TEST_F (PluckVoiceTest, KeptTuningsFollowChangedSettingsBetweenBlocks)
{
    const auto sameTuning = [] (const Svf& a, const Svf& b) { return a.g == b.g && a.k == b.k && a.a1 == b.a1 && a.a2 == b.a2 && a.a3 == b.a3; };

    const struct
    {
        const char* name;
        void (*change) (PluckState&);
    } cases[] = {
        { "pre cutoff", [] (PluckState& s) { s.preCutoff = 6.0f; } },
        { "pre resonance", [] (PluckState& s) { s.preRes = 7.0f; } },
        { "post cutoff", [] (PluckState& s) { s.postCutoff = 3.0f; } },
        { "post resonance", [] (PluckState& s) { s.postRes = 4.0f; } },
        { "post curve", [] (PluckState& s) { s.postTrackShape = 2; } },
        { "base pitch", [] (PluckState& s) { s.basePitch = 2.0f; } },
        { "detune", [] (PluckState& s) { s.detune = 0.25f; } },
        { "bend", [] (PluckState& s) { s.bend = -0.5f; } },
        { "sample rate", [] (PluckState& s) { s.sampleRate = 96000.0; } },
    };
    for (const auto& c : cases)
    {
        PluckState before = state;
        before.harshTone = 10.0f;
        before.sustain = 10.0f;
        before.preCutoff = 4.0f;
        before.postCutoff = 7.0f;
        PluckVoice held;
        held.prepare (before.sampleRate);
        held.begin (57, 1.0f, before, -100.0f);
        // Four periods leave the held voice with the next sample on a control tick.
        render (held, before, 4 * controlPeriod);

        PluckState after = before;
        c.change (after);
        // A new sample rate needs prepare, as the string line's length depends on it.
        if (after.sampleRate != before.sampleRate)
            held.prepare (after.sampleRate);
        // The held voice's next tick must retune from the changed settings, not from what it kept.
        render (held, after, 1);

        PluckVoice fresh;
        fresh.prepare (after.sampleRate);
        fresh.begin (57, 1.0f, after, -100.0f);
        // A fresh voice takes its control tick on its first sample, from the same settings.
        render (fresh, after, 1);

        EXPECT_TRUE (sameTuning (fresh.preFilter, held.preFilter)) << c.name;
        EXPECT_TRUE (sameTuning (fresh.postFilter, held.postFilter)) << c.name;
        EXPECT_EQ (fresh.loopLength, held.loopLength) << c.name;
        EXPECT_EQ (fresh.increment, held.increment) << c.name;
        EXPECT_EQ (fresh.table, held.table) << c.name;
        EXPECT_EQ (fresh.nextTable, held.nextTable) << c.name;
        EXPECT_EQ (fresh.crossfade, held.crossfade) << c.name;
    }
}
