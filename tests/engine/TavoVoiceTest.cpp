/*
 * Tests of TavoVoice covering how starting a voice sets its gain, phases, filters and envelope,
 * and how its control-rate work (detune, vibrato, glide, noise and formant tuning) follows a
 * TavoState. Most checks are bit-for-bit comparisons: one render call against the same samples
 * split into pieces, a pool through renderVoices against its voices rendered one after another,
 * and the voice's stretch, noise-lane and formant-lane paths against per-sample reference loops
 * written here. The fixture gives each test a fresh voice and a 48 kHz state whose LFOs read a
 * constant sine of 1 at zero amplitude.
 */
#include "AllocationCounter.h"
#include "SignalMeasure.h"
#include "TavoSignals.h"
#include "engine/Engine.h"
#include "engine/Glide.h"
#include "engine/Pitch.h"
#include "engine/TavoVoice.h"
#include "engine/WaveBank.h"
#include "reference/Glide.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using namespace Dulo;

namespace
{
// Renders from offset 0 into a zeroed buffer, so the result holds only what this voice produced in
// the call.
std::vector<float> render (TavoVoice& voice, const TavoState& state, int count)
{
    std::vector<float> out ((size_t) count, 0.0f);
    voice.render (out.data(), 0, count, state);
    return out;
}

// Checks only the integrator states and the three outputs, not the tuning (g, k), so a tuned
// filter that has never run still counts as silent.
bool filtersAreSilent (const Svf& f)
{
    return f.ic1eq == 0.0f && f.ic2eq == 0.0f && f.low == 0.0f && f.band == 0.0f && f.high == 0.0f;
}

class TavoVoiceTest : public ::testing::Test
{
protected:
    // Calls WaveBank::get() once before any test of the suite, so whatever its first call does has
    // already happened before the tests call it, including inside RenderingAllocatesNothing's
    // allocation scope.
    static void SetUpTestSuite() { WaveBank::get(); }

    // 144000 samples, which is more than the longest single render in these fixture tests (48000
    // samples in the vibrato delay test).
    TavoSignals signals { 48000 * 3 };
    // Vibrato and movement LFOs start at amplitude 0, so pitch is unmodulated until a test raises
    // an amplitude; their phases sit where the sine is 1, so a raised amplitude acts as a constant
    // offset.
    TavoState state = signals.state (48000.0);
    TavoVoice voice;
};
} // namespace

// The table fits gain = 1 - depth / 10 × (1 - velocity): depth 0 ignores velocity, depth 10 uses
// it directly, and depth 5 with velocity 0.2 gives 1 - 0.5 × 0.8 = 0.6.
TEST_F (TavoVoiceTest, VelocityGain)
{
    const struct
    {
        float depth, velocity, gain;
    } cases[] = {
        { 0.0f, 0.0f, 1.0f },
        { 0.0f, 0.3f, 1.0f },
        { 0.0f, 1.0f, 1.0f },
        { 10.0f, 0.0f, 0.0f },
        { 10.0f, 0.3f, 0.3f },
        { 10.0f, 1.0f, 1.0f },
        { 5.0f, 0.2f, 0.6f },
        { 2.5f, 1.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        // A fresh voice for each case, because a silent voice takes its target gain at once while
        // a sounding one would slew towards it.
        TavoVoice v;
        state.velocityDepth = c.depth;
        v.start (60, c.velocity, state, -100.0f, false);
        EXPECT_NEAR (c.gain, v.targetGain, 1.0e-6f) << c.depth << ", " << c.velocity;
        EXPECT_EQ (v.targetGain, v.gain) << "a silent voice takes its gain at once";
    }
}

// Runs the noise and formant filters long enough to hold state, then forces the envelope idle at
// level 0 so the next start sees a silent voice without having to render a release.
TEST_F (TavoVoiceTest, StartingASilentVoiceDrawsPhasesAndClearsFilters)
{
    state.wave = 2;
    state.noiseAmt = 1.0f;
    voice.start (60, 1.0f, state, -100.0f, false);
    render (voice, state, 2000);
    voice.env.stage = Envelope::idle;
    voice.env.level = 0.0f;
    // The copy keeps the old phases, so the loop below can require that each of the eight was
    // drawn afresh.
    const TavoVoice before = voice;

    voice.start (64, 1.0f, state, -100.0f, false);

    for (int j = 0; j < 8; ++j)
    {
        EXPECT_NE (before.phases[j], voice.phases[j]);
        EXPECT_GE (voice.phases[j], 0.0f);
        EXPECT_LT (voice.phases[j], 1.0f);
    }
    // All five filters must be zeroed by the restart, even though 2000 samples of noise on the
    // formant wave left them holding state.
    for (const auto* f : { &voice.noiseFilter1, &voice.noiseFilter2, &voice.formantFilter1, &voice.formantFilter2,
                           &voice.formantFilter3 })
        EXPECT_TRUE (filtersAreSilent (*f));
    EXPECT_EQ (Envelope::attack, voice.env.stage);
    EXPECT_EQ (0.0f, voice.env.level);
    EXPECT_EQ (0.0f, voice.gainStep);
    EXPECT_EQ (1, voice.active);
    EXPECT_EQ (1, voice.gate);
    EXPECT_EQ (64, voice.note);
}

TEST_F (TavoVoiceTest, RestartingASoundingVoiceKeepsItsStateAndSlewsTheGain)
{
    state.noiseAmt = 1.0f;
    state.velocityDepth = 10.0f;
    voice.start (60, 1.0f, state, -100.0f, false);
    render (voice, state, 3000);
    const TavoVoice before = voice;
    ASSERT_GT (before.env.level, 0.0f);

    voice.start (67, 0.25f, state, -100.0f, false);

    for (int j = 0; j < 8; ++j)
        EXPECT_EQ (before.phases[j], voice.phases[j]);
    EXPECT_EQ (before.noiseFilter2.ic1eq, voice.noiseFilter2.ic1eq);
    // The envelope level is carried over, not reset to 0, so the new attack begins without a
    // click.
    EXPECT_EQ (before.env.level, voice.env.level) << "the new attack starts from the present level";
    EXPECT_EQ (Envelope::attack, voice.env.stage);
    EXPECT_EQ (1.0f, voice.gain);
    EXPECT_EQ (0.25f, voice.targetGain);
    // The slew spreads the drop of 0.75 over 0.003 s: -0.75 / 144 ≈ -0.0052083 per sample.
    EXPECT_NEAR (-0.75 / (0.003 * 48000.0), voice.gainStep, 1.0e-7);

    // 0.003 s at 48 kHz is 144 samples.
    render (voice, state, 143);
    // After 143 of the 144 steps the gain must still be above the target.
    EXPECT_GT (voice.gain, 0.25f);
    render (voice, state, 2);
    // Two more samples must land exactly on the target with the step cleared, so the slew stops on
    // the target value and does not drift past it.
    EXPECT_EQ (0.25f, voice.gain);
    EXPECT_EQ (0.0f, voice.gainStep);
}

TEST_F (TavoVoiceTest, LegatoMovesOnlyThePitch)
{
    // A vibrato delay keeps vibCountdown partway through its count, so the check below shows that
    // legato leaves the countdown alone.
    state.vibDelay = 10.0f;
    voice.start (60, 1.0f, state, -100.0f, false);
    render (voice, state, 1000);
    const TavoVoice before = voice;

    // A legato start from note 60's pitch to note 72 with velocity 0.1; with legato, neither the
    // envelope nor the gain may take that velocity.
    voice.start (72, 0.1f, state, notePitch (60), true);

    EXPECT_EQ (notePitch (72), voice.pitch) << "no portamento: the new pitch at once";
    EXPECT_EQ (notePitch (72), voice.targetPitch);
    EXPECT_EQ (0, voice.controlCounter);
    EXPECT_EQ (before.env.stage, voice.env.stage);
    EXPECT_EQ (before.env.level, voice.env.level);
    EXPECT_EQ (before.gain, voice.gain);
    EXPECT_EQ (before.targetGain, voice.targetGain);
    EXPECT_EQ (before.vibCountdown, voice.vibCountdown);
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ (before.phases[j], voice.phases[j]);

    // The next sample is a control sample: the oscillators follow at once.
    render (voice, state, 1);
    // 523.2511 Hz is note 72; oscillator 0 has a detune coefficient of 0, so its increment is
    // exactly the pitch divided by 48000.
    EXPECT_NEAR (523.2511 / 48000.0, voice.increments[0], 1.0e-7);

    // With portamento the pitch glides from the source instead.
    state.portamento = 5.0f;
    voice.start (60, 1.0f, state, notePitch (72), true);
    EXPECT_EQ (notePitch (72), voice.pitch);
    render (voice, state, 1);
    EXPECT_LT (voice.pitch, notePitch (72));
    EXPECT_GT (voice.pitch, notePitch (60));
}

// Each movement LFO gets a distinct constant value, 0.1 × (index + 1), because the sine at these
// phases is 1.
TEST_F (TavoVoiceTest, DetuneSpreadsTheOscillatorsAndEachFollowsItsOwnLfo)
{
    // Distinct constant LFO values reveal which LFO moves which oscillator.
    for (size_t l = 0; l < state.movementLfo.size(); ++l)
        state.movementLfo[l].amplitude = 0.1f * (float) (l + 1);
    state.detuneWidth = 3.0f;
    state.detuneAmt = 8.0f;
    voice.start (69, 1.0f, state, -100.0f, false);
    render (voice, state, 1);

    // Per-oscillator detune coefficients. Oscillator 0 stays on pitch, and the others spread above
    // and below it.
    const double coef[8] = { 0.0, 0.02, 0.03, 0.04, -0.04, -0.03, -0.02, -0.01 };
    // Which movement LFO moves each oscillator; -1 marks the two (0 and 7) that no LFO moves.
    const int lfoOf[8] = { -1, 1, 2, 3, 0, 4, 5, -1 };
    for (int j = 0; j < 8; ++j)
    {
        const double lfo = lfoOf[j] < 0 ? 0.0 : 0.1 * (lfoOf[j] + 1);
        // Oscillator 1 as an example: LFO 1 reads 0.2, so 3 + 0.1 × 8 × 0.2 = 3.16, and 440 × (1 +
        // 0.1 × 0.02 × 3.16) ≈ 442.78 Hz, an increment of about 0.0092246.
        const double expected = 440.0 * (1.0 + 0.1 * coef[j] * (3.0 + 0.1 * 8.0 * lfo)) / 48000.0;
        EXPECT_NEAR (expected, voice.increments[j], 2.0e-8) << "oscillator " << j;
    }
}

TEST_F (TavoVoiceTest, VibratoWaitsForItsDelayThenFadesIn)
{
    // No delay: the fade starts on the first control sample and takes
    // 0.15 s (7200 samples, 450 control periods).
    voice.start (60, 1.0f, state, -100.0f, false);
    render (voice, state, 1);
    // The first sample is a control tick, and each tick adds one control period of 16 samples to
    // the fade: 16 / 7200.
    EXPECT_NEAR (16.0 / 7200.0, voice.vibFade, 1.0e-6);
    // 448 more ticks (at samples 16 through 7168) make 449 ticks in all, a fade of 449 × 16 / 7200
    // ≈ 0.998.
    render (voice, state, 16 * 448);
    EXPECT_LT (voice.vibFade, 1.0f);
    render (voice, state, 16);
    // The 450th tick, at sample 7184, must reach exactly 1.
    EXPECT_EQ (1.0f, voice.vibFade);

    // A delay of 10 is 1 s: 48000 samples counted down 16 at a time.
    state.vibDelay = 10.0f;
    TavoVoice delayed;
    delayed.start (60, 1.0f, state, -100.0f, false);
    EXPECT_EQ (48000, delayed.vibCountdown);
    // The 3000 ticks in 48000 samples take 16 each from 48000, emptying the countdown; the fade
    // has not yet begun.
    render (delayed, state, 48000);
    EXPECT_EQ (0.0f, delayed.vibFade);
    EXPECT_EQ (0, delayed.vibCountdown);
    render (delayed, state, 1);
    // The next tick, at sample 48000, is the first one that advances the fade.
    EXPECT_GT (delayed.vibFade, 0.0f);
}

TEST_F (TavoVoiceTest, VibratoBendsThePitchOnceFadedIn)
{
    // An amplitude of 1/12 with the sine held at 1 raises the pitch by a semitone once the fade is
    // complete.
    state.vibrato.amplitude = 1.0f / 12.0f;
    voice.start (69, 1.0f, state, -100.0f, false);
    // 0.2 s is 9600 samples, past the 7200-sample fade, so the full bend applies; 466.1638 Hz is
    // 440 × 2^(1/12).
    render (voice, state, 48000 / 5);
    EXPECT_NEAR (466.1638 / 48000.0, voice.increments[0], 1.0e-7) << "a semitone above A4";
}

TEST_F (TavoVoiceTest, NoisePathOffKeepsTheFilterState)
{
    state.wave = 0;
    state.noiseAmt = 2.0f;
    voice.start (60, 1.0f, state, -100.0f, false);
    render (voice, state, 500);
    const TavoVoice noisy = voice;
    // The noise filters have to hold non-zero state first, or keeping it would prove nothing.
    ASSERT_FALSE (filtersAreSilent (noisy.noiseFilter1));

    // With noise at zero the noise filters must not run, so their states must match the copy taken
    // before the second render.
    state.noiseAmt = 0.0f;
    render (voice, state, 500);
    for (const auto& [now, before] : { std::pair { &voice.noiseFilter1, &noisy.noiseFilter1 },
                                       { &voice.noiseFilter2, &noisy.noiseFilter2 } })
    {
        EXPECT_EQ (before->ic1eq, now->ic1eq);
        EXPECT_EQ (before->ic2eq, now->ic2eq);
        EXPECT_EQ (before->band, now->band);
    }
}

TEST_F (TavoVoiceTest, NoiseAddsToTheOutput)
{
    state.wave = 0;
    voice.start (60, 1.0f, state, -100.0f, false);
    // The copy is taken before rendering, so both voices start identical and differ only in
    // noiseAmt.
    TavoVoice noisy = voice;
    const auto clean = render (voice, state, 2000);
    state.noiseAmt = 3.0f;
    const auto withNoise = render (noisy, state, 2000);
    double difference = 0.0;
    for (size_t i = 0; i < clean.size(); ++i)
        difference += std::abs (withNoise[i] - clean[i]);
    // The summed absolute difference over 2000 samples must exceed 1, so the noise audibly changes
    // the output and is not lost to rounding.
    EXPECT_GT (difference, 1.0);
}

TEST_F (TavoVoiceTest, FormantsRunOnlyOnWaveTwo)
{
    state.wave = 1;
    voice.start (60, 1.0f, state, -100.0f, false);
    render (voice, state, 1000);
    for (const auto* f : { &voice.formantFilter1, &voice.formantFilter2, &voice.formantFilter3 })
    {
        EXPECT_TRUE (filtersAreSilent (*f));
        // A g of zero shows the formant filters were not even tuned on a wave other than 2, not
        // just left unrun.
        EXPECT_EQ (0.0f, f->g) << "never tuned";
    }

    state.wave = 2;
    render (voice, state, 1000);
    // The formant centre frequencies the voice must tune for this note and state once the wave is
    // 2.
    const float tunedHz[] = { 75.13222f, 1586.2007f, 3172.4014f };
    const Svf* formants[] = { &voice.formantFilter1, &voice.formantFilter2, &voice.formantFilter3 };
    for (int n = 0; n < 3; ++n)
    {
        EXPECT_FALSE (filtersAreSilent (*formants[n]));
        // g is compared with tan(π f / fs), the usual prewarped cutoff of this filter form; k is a
        // fixed damping shared by all three.
        EXPECT_NEAR (std::tan (juce::MathConstants<double>::pi * tunedHz[n] / 48000.0), formants[n]->g, 1.0e-6);
        EXPECT_EQ (0.02819363f, formants[n]->k);
    }
}

TEST_F (TavoVoiceTest, EnvelopeEndStopsTheCallOnThatSample)
{
    state.release = 1.0f;
    voice.start (60, 1.0f, state, -100.0f, false);
    render (voice, state, 2000);
    voice.env.noteOff();

    // The same release, run on its own, ends after this many samples.
    Envelope reference = voice.env;
    int length = 0;
    while (reference.stage != Envelope::idle)
    {
        reference.tick();
        ++length;
    }

    const float marker = 0.25f;
    std::vector<float> out (20000, marker);
    // Rendering starts at offset 100 into a buffer of markers, so anything written outside the
    // voice's samples would show.
    voice.render (out.data(), 100, 10000, state);

    EXPECT_EQ (0, voice.active);
    // Offset length - 2 is the last tick before the idle one, so it must be written.
    EXPECT_NE (marker, out[(size_t) (100 + length - 2)]) << "the last sounding sample";
    // The tick that turns the envelope idle writes no sample, and every later position must still
    // hold the marker.
    for (size_t i = (size_t) (100 + length - 1); i < out.size(); ++i)
        ASSERT_EQ (marker, out[i]) << "sample " << i << " after the end";
    for (size_t i = 0; i < 100; ++i)
        ASSERT_EQ (marker, out[i]);
}

TEST_F (TavoVoiceTest, SplittingACallChangesNothingAndAnEmptyCallIsANoOp)
{
    state.detuneWidth = 4.0f;
    voice.start (57, 0.8f, state, -100.0f, false);
    TavoVoice split = voice;

    const auto whole = render (voice, state, 100);

    std::vector<float> pieces (100, 0.0f);
    // The pieces cover 0..100 end to end, and one of them is an empty call at 7, which must change
    // nothing.
    for (const auto& [start, count] : { std::pair { 0, 7 }, { 7, 0 }, { 7, 13 }, { 20, 45 }, { 65, 35 } })
        split.render (pieces.data(), start, count, state);

    EXPECT_EQ (whole, pieces);
    // The control counter must match too, so later blocks would tick on the same samples.
    EXPECT_EQ (voice.controlCounter, split.controlCounter);
}

// Stretches between control ticks run their noise and formant filters as a
// pass each; calls split anywhere must still add up to one call.
TEST_F (TavoVoiceTest, SplittingACallWithNoiseAndFormantsChangesNothing)
{
    const struct
    {
        int wave;
        float noiseAmt;
    } cases[] = { { 1, 2.0f }, { 2, 0.0f }, { 2, 3.0f } };

    for (const auto& c : cases)
    {
        state.wave = c.wave;
        state.noiseAmt = c.noiseAmt;
        state.detuneWidth = 6.0f;
        TavoVoice whole;
        whole.start (83, 0.9f, state, -100.0f, false);
        TavoVoice split = whole;

        const auto expected = render (whole, state, 300);
        std::vector<float> pieces (300, 0.0f);
        int start = 0;
        // The pieces add up to 300 and include 1, 15, 16 and 17, so calls start and end on both
        // sides of the 16-sample control ticks.
        for (const int count : { 1, 15, 16, 3, 29, 32, 17, 64, 123 })
        {
            split.render (pieces.data(), start, count, state);
            start += count;
        }

        ASSERT_EQ (300, start);
        EXPECT_EQ (expected, pieces) << "wave " << c.wave << ", noise " << c.noiseAmt;
        EXPECT_GT (*std::max_element (expected.begin(), expected.end()), 0.01f) << "the voice sounds";
        // The filters' states after the run must match as well, not only the samples.
        for (const auto& [a, b] : { std::pair { &whole.noiseFilter2, &split.noiseFilter2 },
                                    { &whole.formantFilter3, &split.formantFilter3 } })
            EXPECT_EQ (a->ic1eq, b->ic1eq);
    }
}

// A pool renders as its voices one after another, bit for bit: the output
// and each sounding voice's filters and phases (an ended voice's are
// drawn and cleared afresh when it starts again), with noise on (voices in pairs, one
// left alone) and off, on the formant wave, with voices ticking apart
// (started at different samples), silent voices between sounding ones and
// a voice whose envelope ends inside the block; and with the vibrato and
// movement LFOs swinging, voices that tick together at different stages of
// the vibrato's fade.
TEST_F (TavoVoiceTest, APoolRendersAsItsVoicesOneAfterAnother)
{
    const struct
    {
        int wave;
        float noiseAmt;
        int numVoices;
        bool swinging;
    } cases[] = { { 1, 2.0f, 5, false }, { 1, 2.0f, 4, false }, { 1, 0.0f, 5, false }, { 2, 3.0f, 3, false }, { 1, 2.0f, 5, true }, { 1, 0.0f, 4, true } };
    const int notes[] = { 83, 60, 71, 45, 96 };
    const int ticksApart[] = { 0, 7, 0, 16, 3 };
    // A phase ramp repeating every 997 samples, so the swinging LFOs change from sample to sample
    // instead of holding at 1.
    std::vector<float> swing (signals.quarterCycles.size());
    for (size_t n = 0; n < swing.size(); ++n)
        swing[n] = (float) (n % 997) / 997.0f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("wave " + std::to_string (c.wave) + ", noise " + std::to_string (c.noiseAmt) + ", "
                      + std::to_string (c.numVoices) + " voices" + (c.swinging ? ", swinging" : ""));
        state.wave = c.wave;
        state.noiseAmt = c.noiseAmt;
        state.detuneWidth = 6.0f;
        state.detuneAmt = c.swinging ? 5.0f : 0.0f;
        // In swinging cases the vibrato reads the ramp at amplitude 0.05, so pitch moves from tick
        // to tick.
        state.vibrato = { c.swinging ? swing.data() : signals.quarterCycles.data(), c.swinging ? 0.05f : 0.0f };
        for (size_t l = 0; l < state.movementLfo.size(); ++l)
            state.movementLfo[l] = { c.swinging ? swing.data() + 11 * l : signals.quarterCycles.data(),
                                     c.swinging ? 0.5f : 0.0f };
        // A release of zero lets the released voice 0 end inside the 3000-sample block.
        state.release = 0.0f;
        std::array<TavoVoice, 6> pool {};
        for (int v = 0; v < c.numVoices; ++v)
        {
            // Voices after the second go one slot further up, so slot 2 stays silent between
            // sounding voices; five voices fill slots 0, 1, 3, 4 and 5.
            TavoVoice& voice = pool[(size_t) v + (v >= 2 ? 1 : 0)];
            voice.start (notes[v], 0.9f, state, -100.0f, false);
            // Rendering each voice a different number of samples after its start puts their
            // control ticks on different samples; the zero entries keep some voices ticking
            // together.
            render (voice, state, ticksApart[v]);
        }
        pool[0].release();

        // The copy is taken before either render, so both paths start from identical voices.
        auto alone = pool;
        std::vector<float> expected (3000, 0.0f);
        // Each active voice adds its whole block into the same buffer in turn, which is what
        // renderVoices must reproduce bit for bit.
        for (auto& voice : alone)
            if (voice.active)
                voice.render (expected.data(), 0, 3000, state);
        std::vector<float> together (3000, 0.0f);
        renderVoices (pool, together.data(), 0, 3000, state);

        EXPECT_EQ (expected, together);
        EXPECT_EQ (0, pool[0].active) << "the released voice ends";
        EXPECT_GT (*std::max_element (expected.begin(), expected.end()), 0.01f) << "the voices sound";
        for (size_t v = 0; v < pool.size(); ++v)
        {
            EXPECT_EQ (alone[v].active, pool[v].active) << "voice " << v;
            if (! pool[v].active)
                continue;
            // Filter states and a phase are compared for every voice still active, since an ended
            // voice's are drawn and cleared afresh when it starts again.
            EXPECT_EQ (alone[v].noiseFilter1.ic1eq, pool[v].noiseFilter1.ic1eq) << "voice " << v;
            EXPECT_EQ (alone[v].noiseFilter2.ic2eq, pool[v].noiseFilter2.ic2eq) << "voice " << v;
            EXPECT_EQ (alone[v].noiseFilter2.high, pool[v].noiseFilter2.high) << "voice " << v;
            EXPECT_EQ (alone[v].formantFilter2.ic1eq, pool[v].formantFilter2.ic1eq) << "voice " << v;
            EXPECT_EQ (alone[v].phases[5], pool[v].phases[5]) << "voice " << v;
        }
    }
}

// Calls split anywhere add up to one call through attack, decay, a
// restart's gain slew, sustain, release and the envelope's end, with noise
// on and off, on crossfaded wave levels and not, and on the formant wave.
TEST_F (TavoVoiceTest, SplittingACallChangesNothingInAnyStage)
{
    // clang-format off
    const struct
    {
        int wave;
        float noiseAmt;
        int note;
        bool crossfaded;
    } cases[] = { { 1, 0.0f, 69, false }, { 1, 2.0f, 69, false }, { 1, 0.0f, 74, true },
                  { 1, 1.5f, 74, true },  { 2, 0.0f, 74, true },  { 2, 3.0f, 69, false } };
    // clang-format on

    const int pieceLengths[] = { 1, 15, 16, 3, 29, 32, 17, 64, 123, 7 };
    // Cycles through the piece lengths (307 samples per round) and trims the last piece to the
    // remaining count; once the voice is no longer active its pieces are skipped and their samples
    // stay zero.
    const auto renderInPieces = [&] (TavoVoice& v, int count) {
        std::vector<float> out ((size_t) count, 0.0f);
        for (int start = 0, piece = 0; start < count; ++piece)
        {
            const int length = std::min (count - start, pieceLengths[piece % 10]);
            if (v.active)
                v.render (out.data(), start, length, state);
            start += length;
        }
        return out;
    };

    // The velocity depth of 10 makes the restart at velocity 0.3 slew the gain from 1 (asserted at
    // 811), and a non-zero width keeps the oscillators detuned.
    state.attack = 0.5f;
    state.decay = 0.0f;
    state.sustain = 5.0f;
    state.release = 1.0f;
    state.velocityDepth = 10.0f;
    state.detuneWidth = 5.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("wave " + std::to_string (c.wave) + ", noise " + std::to_string (c.noiseAmt) + ", note "
                      + std::to_string (c.note));
        state.wave = c.wave;
        state.noiseAmt = c.noiseAmt;
        TavoVoice whole;
        whole.start (c.note, 1.0f, state, -100.0f, false);
        // Both copies start identical, and each stage below renders them the same count of
        // samples, whole against in pieces.
        TavoVoice split = whole;

        const auto stage = [&] (int count, const char* name) {
            const auto expected = render (whole, state, count);
            EXPECT_EQ (expected, renderInPieces (split, count)) << name;
            EXPECT_EQ (whole.env.stage, split.env.stage) << name;
            EXPECT_EQ (whole.active, split.active) << name;
        };
        stage (700, "attack and decay");
        // The cases' flag records whether each note ends up with a non-zero crossfade, so both the
        // single-table and the crossfaded reads are split.
        EXPECT_EQ (c.crossfaded, whole.crossfade > 0.0f);
        whole.start (c.note, 0.3f, state, -100.0f, false);
        split.start (c.note, 0.3f, state, -100.0f, false);
        ASSERT_NE (0.0f, whole.gainStep);
        stage (300, "restart with a gain slew");
        // 24000 samples (0.5 s) must bring the decay to sustain, which the next line asserts
        // before the sustain stage runs.
        stage (24000, "decay into sustain");
        ASSERT_EQ (Envelope::sustain, whole.env.stage);
        stage (500, "sustain");
        whole.env.noteOff();
        split.env.noteOff();
        // 3000 samples must carry the release to the envelope's end, so splitting is also checked
        // on the sample where the voice stops.
        stage (3000, "release to the end");
        EXPECT_EQ (0, whole.active);
    }
}

// The glide's factor is kept between control ticks: a gliding voice follows
// glideStep tick by tick through changes of portamento and sample rate
// between blocks, and stops gliding when the portamento goes to zero.
TEST_F (TavoVoiceTest, GlideFollowsChangedSettingsBetweenBlocks)
{
    const struct
    {
        float portamento;
        double sampleRate;
    } blocks[] = { { 1.0f, 48000.0 }, { 1.0f, 48000.0 }, { 2.5f, 48000.0 }, { 2.5f, 96000.0 }, { 0.3f, 44100.0 }, { 0.0f, 44100.0 } };

    // A non-legato start from note 48's pitch with portamento glides towards note 72, beginning
    // from the source pitch.
    state.portamento = blocks[0].portamento;
    voice.start (72, 1.0f, state, notePitch (48), false);
    float expected = notePitch (48);
    for (const auto& block : blocks)
    {
        state.portamento = block.portamento;
        state.sampleRate = block.sampleRate;
        // Three control periods are three ticks, so the expected pitch advances by three glideStep
        // calls under this block's settings.
        const int ticks = 3;
        for (int t = 0; t < ticks; ++t)
            expected = Reference::glideStep (expected, notePitch (72), block.portamento, (float) block.sampleRate);
        render (voice, state, ticks * controlPeriod);
        EXPECT_EQ (expected, voice.pitch) << block.portamento << " at " << block.sampleRate;
        // Only blocks with portamento are still short of the target; the last block, with
        // portamento 0, must land exactly on note 72.
        if (block.portamento > 0.0f)
        {
            EXPECT_NE (notePitch (72), voice.pitch) << "still gliding";
        }
    }
    EXPECT_EQ (notePitch (72), voice.pitch);
}

TEST_F (TavoVoiceTest, HeldNotesSoundAtTheirPitch)
{
    const struct
    {
        int wave;
        double sampleRate;
        int note;
        float octave;
        double hz;
    } cases[] = {
        { 0, 44100.0, 69, 0.0f, 440.0 },
        { 1, 44100.0, 69, 0.0f, 440.0 },
        { 5, 96000.0, 69, 0.0f, 440.0 },
        { 6, 96000.0, 69, 0.0f, 440.0 },
        { 3, 48000.0, 69 + 128, 0.0f, 440.0 }, // an arpeggiator note plays its key
        { 1, 48000.0, 60, 1.0f, 523.2511306 },
        { 3, 44100.0, 45, -1.0f, 55.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("wave " + std::to_string (c.wave) + " at " + std::to_string (c.sampleRate));
        // One second of signals at the case's rate, so the spectrum covers a whole second.
        const int length = (int) c.sampleRate;
        TavoSignals sig (length);
        auto s = sig.state (c.sampleRate);
        s.wave = c.wave;
        // Octave shifts the played key: note 60 up one octave is 523.25 Hz, and note 45 down one
        // octave is 55 Hz.
        s.octave = c.octave;
        TavoVoice v;
        v.start (c.note, 1.0f, s, -100.0f, false);
        // Undetuned oscillators in phase add up to the wave itself, whose
        // strongest harmonic is its fundamental for these waves.
        std::fill (std::begin (v.phases), std::end (v.phases), 0.0f);
        const auto out = render (v, s, length);
        // The strongest frequency in the output must be within 3 cents of the expected pitch.
        EXPECT_NEAR (0.0, centsBetween (strongestFrequency (out, c.sampleRate), c.hz), 3.0);
    }
}

TEST_F (TavoVoiceTest, PhasesStayInsideTheCycleAtAnyPitch)
{
    // The top key two octaves up and bent another octave runs every
    // oscillator faster than the sample rate.
    state.octave = 2.0f;
    state.bend = 1.0f;
    state.detuneWidth = 10.0f;
    state.sampleRate = 44100.0;
    // The top key with a raised octave, a raised bend and a wide detune, so increments exceed one
    // cycle per sample and wrapping must still keep phases in [0, 1).
    voice.start (127, 1.0f, state, -100.0f, false);
    const auto out = render (voice, state, 4000);
    for (const float phase : voice.phases)
    {
        EXPECT_GE (phase, 0.0f);
        EXPECT_LT (phase, 1.0f);
    }
    for (const float x : out)
        ASSERT_TRUE (std::isfinite (x));
}

// The noise band-passes as two lanes, the second a sample behind, run in
// the oscillators' loop, against two filters run in series sample by
// sample, bit for bit: noise outputs and the filters' whole state, over
// stretch lengths and tunings; the oscillators' output and phases as
// without noise, crossfaded and not.
TEST (TavoVoiceNoise, LanesFilterAsTheSerialBandPasses)
{
    // A reference built from the voice's noise filters, run one after another on each sample,
    // checked against the lanes inside stretch.
    const auto& bank = WaveBank::get();
    std::vector<float> noise (controlPeriod);
    uint32_t seed = 17;
    for (auto& x : noise)
    {
        // A 32-bit linear congruential sequence; dividing by 2^31 and subtracting 1 maps each
        // value to [-1, 1).
        seed = seed * 1664525u + 1013904223u;
        x = (float) seed / 2147483648.0f - 1.0f;
    }

    const struct
    {
        float hz, damping, sampleRate, crossfade;
    } tunings[] = { { 440.0f, 0.030395135f, 44100.0f, 0.0f },
                    { 9000.0f, 0.030395135f, 48000.0f, 0.4f },
                    { 30.0f, 1.4f, 96000.0f, 1.0f } };
    for (const auto& tuning : tunings)
    {
        for (const int length : { 1, 2, 5, 7, controlPeriod })
        {
            SCOPED_TRACE (std::to_string (tuning.hz) + " Hz, " + std::to_string (length) + " samples");
            TavoVoice voice;
            voice.table = bank.levelData (1, 4);
            voice.levelPair = bank.levelPairData (1, 4);
            voice.crossfade = tuning.crossfade;
            for (int j = 0; j < 8; ++j)
            {
                voice.phases[j] = 0.11f * (float) j;
                voice.increments[j] = 0.013f + 0.007f * (float) j;
            }
            voice.noiseFilter1.setCutoff (tuning.hz, tuning.damping, tuning.sampleRate);
            // The second filter takes the first's tuning, so the serial reference runs two
            // identical band-passes.
            voice.noiseFilter2.copyTuning (voice.noiseFilter1);
            // Three passes in a row, so the second and third start from the state the previous
            // stretch left behind.
            for (int warm = 0; warm < 3; ++warm)
            {
                // Copies taken before the pass run the serial reference from the same starting
                // state as the lanes.
                Svf f1 = voice.noiseFilter1, f2 = voice.noiseFilter2;
                std::vector<float> expected ((size_t) length);
                for (int n = 0; n < length; ++n)
                {
                    f1.process (noise[(size_t) n]);
                    f2.process (f1.normalisedBand());
                    expected[(size_t) n] = 2.5f * f2.normalisedBand();
                }
                // A copy running the plain stretch gives the oscillator samples and phases that
                // the noise path must leave unchanged.
                TavoVoice quiet = voice;
                std::vector<float> tone ((size_t) length, -1.0f), levels ((size_t) length);
                quiet.stretch (tone.data(), levels.data(), length);

                std::vector<float> samples ((size_t) length, -2.0f), filtered ((size_t) length, -3.0f);
                voice.stretch (samples.data(), levels.data(), length, noise.data(), 2.5f, filtered.data());
                EXPECT_EQ (expected, filtered);
                EXPECT_EQ (tone, samples);
                for (int j = 0; j < 8; ++j)
                    EXPECT_EQ (quiet.phases[j], voice.phases[j]) << "oscillator " << j;
                // Both filters' whole states must match the serial pair after each pass, including
                // the second lane, which runs a sample behind.
                for (const auto& [lanes, serial] : { std::pair { &voice.noiseFilter1, &f1 }, { &voice.noiseFilter2, &f2 } })
                {
                    EXPECT_EQ (serial->ic1eq, lanes->ic1eq);
                    EXPECT_EQ (serial->ic2eq, lanes->ic2eq);
                    EXPECT_EQ (serial->low, lanes->low);
                    EXPECT_EQ (serial->band, lanes->band);
                    EXPECT_EQ (serial->high, lanes->high);
                }
            }
        }
    }
}

// The formant band-passes as lanes of one register against the three
// filters run one by one on each sample, bit for bit: outputs and the
// filters' whole state, over stretch lengths, stretch after stretch.
TEST (TavoVoiceFormants, LanesFilterAsTheThreeBandPasses)
{
    std::vector<float> input (controlPeriod);
    uint32_t seed = 5;
    for (auto& x : input)
    {
        // The same 32-bit linear congruential sequence as the noise test, mapped to [-1, 1).
        seed = seed * 1664525u + 1013904223u;
        x = (float) seed / 2147483648.0f - 1.0f;
    }

    for (const float sampleRate : { 44100.0f, 96000.0f })
    {
        for (const int length : { 1, 3, 8, controlPeriod })
        {
            SCOPED_TRACE (std::to_string (sampleRate) + " Hz, " + std::to_string (length) + " samples");
            TavoVoice voice;
            Svf* const lanes[] = { &voice.formantFilter1, &voice.formantFilter2, &voice.formantFilter3 };
            const float hz[] = { 75.13222f, 1586.2007f, 3172.4014f };
            for (int f = 0; f < 3; ++f)
                lanes[f]->setCutoff (hz[f], 0.02819363f, sampleRate);
            // The serial copies are taken after tuning, so they start with the same coefficients
            // and zero state as the lanes.
            Svf serial[] = { voice.formantFilter1, voice.formantFilter2, voice.formantFilter3 };

            for (int stretch = 0; stretch < 3; ++stretch)
            {
                std::vector<float> expected ((size_t) length);
                for (int n = 0; n < length; ++n)
                {
                    // Each pass scales the input by 1, 2 and 3 in turn, so each stretch meets a
                    // different level on top of the carried state.
                    const float x = input[(size_t) n] * (float) (stretch + 1);
                    // All three filters see the same input sample; the reference sums their
                    // normalised bands, scaled by 22.
                    for (auto& filter : serial)
                        filter.process (x);
                    expected[(size_t) n] = 22.0f
                                           * (serial[0].normalisedBand() + serial[1].normalisedBand()
                                              + serial[2].normalisedBand());
                }

                std::vector<float> samples ((size_t) length);
                for (int n = 0; n < length; ++n)
                    samples[(size_t) n] = input[(size_t) n] * (float) (stretch + 1);
                // The lanes filter the samples in place, replacing the input with the formant
                // output.
                voice.formants (samples.data(), length);
                EXPECT_EQ (expected, samples);
                for (int f = 0; f < 3; ++f)
                {
                    EXPECT_EQ (serial[f].ic1eq, lanes[f]->ic1eq) << "filter " << f;
                    EXPECT_EQ (serial[f].ic2eq, lanes[f]->ic2eq) << "filter " << f;
                    EXPECT_EQ (serial[f].low, lanes[f]->low) << "filter " << f;
                    EXPECT_EQ (serial[f].band, lanes[f]->band) << "filter " << f;
                    EXPECT_EQ (serial[f].high, lanes[f]->high) << "filter " << f;
                }
            }
        }
    }
}

// The oscillators over a stretch against the per-sample read, bit for bit:
// per oscillator index and fraction from the phase, the level (and the next
// one when crossfaded) interpolated, crossfaded, the oscillators summed in
// order, the phase stepped and wrapped; outputs and phases, over levels,
// crossfades, stretch lengths and phases at the cycle's edges. The envelope
// ticks along as tick() would, into sustain or to its end, which the
// stretch reports.
TEST (TavoVoiceOscillators, StretchMatchesThePerSampleRead)
{
    const auto& bank = WaveBank::get();
    // Start phases include 0, the float just below 1 and 0.99, so the table reads sit at the
    // cycle's edges.
    const float startPhases[8] = { 0.0f, 0.999999940f, 0.5f, 0.25f, 0.123456f, 0.99f, 0.0001f, 0.75f };
    // Steps range from 1e-7 to 0.999; each is below 1, so a phase below 1 passes 1 at most once
    // per sample and one subtraction wraps it.
    const float steps[8] = { 0.01f, 0.0000001f, 0.3f, 0.999f, 0.0057f, 0.25f, 0.5f, 0.0123f };
    const struct
    {
        int wave, level;
        float crossfade;
    } cases[] = { { 1, 0, 0.0f }, { 1, 4, 0.0f }, { 1, 4, 0.37f }, { 3, 8, 1.0f }, { 6, 9, 0.001f }, { 0, 2, 0.5f } };

    for (const auto& c : cases)
    {
        // Odd-numbered cases get a sustain level of 0 and a faster decay, so their envelope
        // reaches its end inside a stretch; the even ones decay into sustain at 0.5.
        const bool ending = (&c - cases) % 2 == 1;
        for (const int length : { 1, 3, 6, controlPeriod })
        {
            SCOPED_TRACE ("wave " + std::to_string (c.wave) + ", level " + std::to_string (c.level) + ", crossfade "
                          + std::to_string (c.crossfade) + ", " + std::to_string (length) + " samples");
            TavoVoice voice;
            voice.table = bank.levelData (c.wave, c.level);
            voice.levelPair = bank.levelPairData (c.wave, c.level);
            // The next level's table for the crossfade; for level 9, min(9, 8) + 1 reads level 9
            // again.
            const float* nextTable = bank.levelData (c.wave, std::min (c.level, 8) + 1);
            voice.crossfade = c.crossfade;
            std::copy (std::begin (startPhases), std::end (startPhases), voice.phases);
            std::copy (std::begin (steps), std::end (steps), voice.increments);
            std::vector<float> phases (std::begin (startPhases), std::end (startPhases));
            voice.env.stage = Envelope::decay;
            voice.env.level = 0.9f;
            voice.env.sustainLevel = ending ? 0.0f : 0.5f;
            voice.env.decayCoef = ending ? 0.5f : 0.7f;
            // A separate copy of the envelope ticked by hand gives the expected levels and stage.
            Envelope env = voice.env;

            for (int stretch = 0; stretch < 3; ++stretch)
            {
                std::vector<float> expected ((size_t) length), expectedLevels ((size_t) length);
                // Stays at length unless the envelope goes idle; then it is the number of ticks up
                // to and including that one, which stretch must return.
                int expectedTicks = length;
                for (int n = 0; n < length; ++n)
                {
                    expectedLevels[(size_t) n] = env.tick();
                    if (env.stage == Envelope::idle)
                        expectedTicks = std::min (expectedTicks, n + 1);
                }
                for (auto& sample : expected)
                {
                    float sum = 0.0f;
                    for (size_t j = 0; j < 8; ++j)
                    {
                        const float x = phases[j] * (float) WaveBank::cycleLength;
                        const int index = (int) x;
                        const float frac = x - (float) index;
                        const float* low = voice.table + index;
                        const float* high = nextTable + index;
                        // A linear read between the sample at the index and the next one, e.g.
                        // phase 0.5 puts x at half the cycle length with frac 0.
                        float s = low[0] + frac * (low[1] - low[0]);
                        if (c.crossfade > 0.0f)
                            s = s + (high[0] + frac * (high[1] - high[0]) - s) * c.crossfade;
                        sum += s;
                        const float stepped = phases[j] + steps[j];
                        phases[j] = stepped >= 1.0f ? stepped - 1.0f : stepped;
                    }
                    // The eight oscillators are summed in order and scaled by 0.16; summing in
                    // another order could change the last bit.
                    sample = 0.16f * sum;
                }

                std::vector<float> samples ((size_t) length, -1.0f), levels ((size_t) length, -1.0f);
                EXPECT_EQ (expectedTicks, voice.stretch (samples.data(), levels.data(), length));
                EXPECT_EQ (expected, samples);
                EXPECT_EQ (expectedLevels, levels);
                EXPECT_EQ (env.stage, voice.env.stage);
                EXPECT_EQ (phases, std::vector<float> (std::begin (voice.phases), std::end (voice.phases)));
            }
        }
    }
}

TEST_F (TavoVoiceTest, RenderingAllocatesNothing)
{
    state.wave = 2;
    state.noiseAmt = 1.0f;
    // The formant wave with noise, so the noise and formant filters run inside the allocation
    // scope.
    voice.start (60, 1.0f, state, -100.0f, false);
    std::vector<float> out (4096, 0.0f);

    AllocationScope scope;
    voice.render (out.data(), 0, 4096, state);
    // A restart mid-block inside the scope, so starting a voice must not allocate either.
    voice.start (62, 0.5f, state, notePitch (60), false);
    voice.render (out.data(), 0, 4096, state);
    EXPECT_EQ (0u, scope.allocations());
}

// Tunings kept between control ticks follow every input change between
// blocks: after each change a held voice's next tick tunes exactly as a
// voice started fresh on the new settings.
TEST_F (TavoVoiceTest, KeptTuningsFollowChangedSettingsBetweenBlocks)
{
    // Compares only the tuning coefficients, not the states, since the held voice's filters have
    // run and the fresh one's have not.
    const auto sameTuning = [] (const Svf& a, const Svf& b) { return a.g == b.g && a.k == b.k && a.a1 == b.a1 && a.a2 == b.a2 && a.a3 == b.a3; };

    const struct
    {
        const char* name;
        int waveBefore;
        // Each case changes one setting, or two in order, between blocks.
        void (*change) (TavoState&);
    } cases[] = {
        { "noise tone", 1, [] (TavoState& s) { s.noiseTone = 2.5f; } },
        { "octave", 2, [] (TavoState& s) { s.octave = 1.0f; } },
        { "bend", 1, [] (TavoState& s) { s.bend = -0.3f; } },
        { "formant wave", 1, [] (TavoState& s) { s.wave = 2; } },
        { "sample rate", 2, [] (TavoState& s) { s.sampleRate = 96000.0; } },
        { "rate, then formants", 1, [] (TavoState& s) { s.sampleRate = 44100.0; s.wave = 2; } },
        { "detune width", 1, [] (TavoState& s) { s.detuneWidth = 4.0f; } },
        { "movement", 1,
          [] (TavoState& s) {
              s.detuneAmt = 4.0f;
              for (auto& lfo : s.movementLfo)
                  lfo.amplitude = 0.5f;
          } },
        { "movement depth alone", 1, [] (TavoState& s) { s.detuneAmt = 4.0f; } },
    };
    for (const auto& c : cases)
    {
        TavoState before = state;
        before.wave = c.waveBefore;
        TavoVoice held;
        held.start (81, 1.0f, before, -100.0f, false);
        // Four control periods under the old settings leave the held voice's next sample on a
        // control tick.
        render (held, before, 4 * controlPeriod);

        TavoState after = before;
        c.change (after);
        // One sample under the new settings, which is a control tick, must retune the held voice.
        render (held, after, 1);

        TavoVoice fresh;
        fresh.start (81, 1.0f, after, -100.0f, false);
        // A fresh voice's first sample is a control tick too, so both voices have tuned exactly
        // once on the new settings.
        render (fresh, after, 1);

        EXPECT_TRUE (sameTuning (fresh.noiseFilter1, held.noiseFilter1)) << c.name;
        EXPECT_TRUE (sameTuning (fresh.noiseFilter2, held.noiseFilter2)) << c.name;
        // Formant tunings are compared only on wave 2, where formants are tuned at all.
        if (after.wave == 2)
        {
            EXPECT_TRUE (sameTuning (fresh.formantFilter1, held.formantFilter1)) << c.name;
            EXPECT_TRUE (sameTuning (fresh.formantFilter2, held.formantFilter2)) << c.name;
            EXPECT_TRUE (sameTuning (fresh.formantFilter3, held.formantFilter3)) << c.name;
        }
        EXPECT_EQ (fresh.table, held.table) << c.name;
        EXPECT_EQ (fresh.levelPair, held.levelPair) << c.name;
        EXPECT_EQ (fresh.crossfade, held.crossfade) << c.name;
        for (int j = 0; j < 8; ++j)
            EXPECT_EQ (fresh.increments[j], held.increments[j]) << c.name << ", oscillator " << j;
    }
}
