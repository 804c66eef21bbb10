/*
 * Checks the Tavo engine's effect chain inside the processor: pan, reverb settings, tone filters,
 * echo delay, ensemble crossfade, phaser state, and whether held-note blocks allocate. Each test
 * builds a harness with tavoHarness or ProcessorHarness and sets parameters through roles, or
 * through setRaw to bypass ranges. It then renders blocks with a note, and checks either the
 * output samples or the private DSP state reached through inside(). Signal checks rely on
 * expectLinear, which undoes the output tanh with atanh so that scaled reference renders can be
 * summed and compared. Tests that check state render a zero-length block so the processor takes up
 * the new parameter values without making sound.
 */
#include "AllocationCounter.h"
#include "ProcessorHarness.h"
#include "ProcessorProbe.h"

#include "engine/Pitch.h"
#include "engine/Svf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Dulo;

namespace
{
// Used for the prewarped filter coefficient tan (pi * f / sampleRate) that the tone filter tests
// expect.
constexpr double pi = 3.14159265358979323846;

// Octave 5 is 440 Hz and each unit is one octave, so hz (7) = 1760, hz (3) = 110 and hz (0) =
// 13.75.
double hz (double octave) { return 440.0 * std::pow (2.0, octave - 5.0); }

// Note-on on MIDI channel 1 at velocity 100; every signal test strikes key 60 at sample 0.
juce::MidiMessage on (int key) { return juce::MidiMessage::noteOn (1, key, (juce::uint8) 100); }

// Only the Tavo engine sounds, and every random generator starts from a
// fixed seed, so two harnesses with the same settings render the same
// samples.
std::unique_ptr<ProcessorHarness> tavoHarness (double sampleRate = 48000.0)
{
    auto h = std::make_unique<ProcessorHarness> (sampleRate);
    h->setRole (Role::Osc2LowerRange, 10.0f);
    h->setRole (Role::Osc2UpperRange, 0.0f);
    h->setRole (Role::Osc1Volume, 0.4f);
    // Each voice gets the same seed, so repeated renders with the same settings give identical
    // samples, which the exact comparisons below depend on.
    for (auto& voice : inside (h->processor).tavo.part.voices)
        voice.rng.setSeed (1234);
    inside (h->processor).modRandom.setSeed (5678);
    return h;
}

// Stores a raw parameter value as the audio thread reads it, bypassing the
// parameter's range, and tells the audio thread as the parameter tree does.
void setRaw (ProcessorHarness& h, int slot, float value)
{
    // The slot is first mapped to its parameter index through ids(). The value is stored
    // unnormalised, so out-of-range amounts such as -8 or 7.5 reach the processor as they are.
    inside (h.processor).rawValues[(size_t) ids()[slot]]->store (value);
    inside (h.processor).valuesChanged.store (true);
}

// Copies every sample of channel c into a vector.
std::vector<float> channel (const juce::AudioBuffer<float>& b, int c)
{
    return { b.getReadPointer (c), b.getReadPointer (c) + b.getNumSamples() };
}

// Compares against exact zero, so any non-zero sample, however small, counts as sound.
bool silent (const std::vector<float>& v)
{
    for (float x : v)
        if (x != 0.0f)
            return false;
    return true;
}

// Largest absolute sample, returned as a double; 0 for an empty vector.
double peak (const std::vector<float>& v)
{
    double m = 0.0;
    for (float x : v)
        m = std::max (m, (double) std::abs (x));
    return m;
}

// The output stage ends in tanh and everything the chains do after the mix is
// linear, so atanh of the output is linear in the chain's signals. Expects
// atanh (actual) = sum of scale * atanh (reference) over the terms.
void expectLinear (const std::vector<float>& actual, const std::vector<std::pair<std::vector<float>, double>>& terms)
{
    // Tolerance grows with each term: 1e-4 times |scale| times atanh of that reference's peak. For
    // example, one term with scale 0.5 and peak 0.5 allows 1e-4 * 0.5 * 0.549, about 2.7e-5.
    double tolerance = 0.0;
    for (const auto& [reference, scale] : terms)
    {
        // ASSERT_EQ in a void helper ends only this helper, not the calling test.
        ASSERT_EQ (reference.size(), actual.size());
        tolerance += 1e-4 * std::abs (scale) * std::atanh (peak (reference));
    }

    for (size_t i = 0; i < actual.size(); ++i)
    {
        double expected = 0.0;
        for (const auto& [reference, scale] : terms)
            expected += scale * std::atanh ((double) reference[i]);
        // Stops at the first mismatching sample, so a broken render gives one failure per call
        // rather than thousands.
        if (std::abs (expected - std::atanh ((double) actual[i])) > tolerance)
        {
            ADD_FAILURE() << "sample " << i << ": expected atanh " << expected << ", got " << std::atanh (actual[i]);
            return;
        }
    }
}

// One block long enough for the note to sound; the note always starts at sample 0.
constexpr int noteBlock = 4096;
} // namespace

TEST (DuloProcessorTavoChain, PanSplitsTheChainLinearlyBetweenTheChannels)
{
    // A fresh seeded harness per pan value, so every render starts from the same voice signal and
    // only the pan differs.
    const auto renderAt = [] (float pan) {
        auto h = tavoHarness();
        h->setRole (Role::Osc1Pan, pan);
        return h->render (noteBlock, { { 0, on (60) } });
    };

    const auto fullLeft = renderAt (10.0f);
    const auto fullRight = renderAt (0.0f);
    ASSERT_GT (peak (channel (fullLeft, 0)), 0.01);
    // A peak below 0.9 keeps atanh well conditioned, so the linear comparison stays within
    // tolerance.
    ASSERT_LT (peak (channel (fullLeft, 0)), 0.9) << "keep tanh invertible";
    EXPECT_TRUE (silent (channel (fullLeft, 1))) << "pan 10: nothing on channel 1";
    EXPECT_TRUE (silent (channel (fullRight, 0))) << "pan 0: nothing on channel 0";
    ASSERT_GT (peak (channel (fullRight, 1)), 0.01);

    // Channel 0 is expected to carry 0.1 * pan of the full-left signal and channel 1 to carry 1 -
    // 0.1 * pan of the full-right one; at pan 7.5 that is 0.75 and 0.25.
    for (float pan : { 2.5f, 5.0f, 7.5f })
    {
        SCOPED_TRACE ("pan " + std::to_string (pan));
        const auto out = renderAt (pan);
        expectLinear (channel (out, 0), { { channel (fullLeft, 0), 0.1 * pan } });
        expectLinear (channel (out, 1), { { channel (fullRight, 1), 1.0 - 0.1 * pan } });
    }
}

TEST (DuloProcessorTavoChain, ReverbSettingsFollowTheParametersWithTheAmountHeldToItsRange)
{
    struct Case
    {
        float size, width, damping, amount;
        float wet, dry;
    };
    // Size, width and damping are divided by 10. The amount, held to -5..5, maps linearly to wet =
    // 0.05 * (amount + 5) and dry = 1 - 0.06 * (amount + 5). For the first case, amount -1.85
    // gives 3.15, so wet is 0.1575 and dry is 0.811.
    const Case cases[] = {
        { 9.65f, 8.95f, 2.8f, -1.85f, 0.1575f, 0.811f },
        { 0.0f, 0.0f, 0.0f, -5.0f, 0.0f, 1.0f },
        { 10.0f, 10.0f, 10.0f, 5.0f, 0.5f, 0.4f },
        { 5.0f, 5.0f, 5.0f, 0.0f, 0.25f, 0.7f },
        { 3.0f, 7.0f, 1.0f, -8.0f, 0.0f, 1.0f }, // outside the range: held at -5
        { 3.0f, 7.0f, 1.0f, 7.5f, 0.5f, 0.4f },  // and at 5
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("amount " + std::to_string (c.amount));
        ProcessorHarness h;
        setRaw (h, Role::Osc1RvbSize, c.size);
        setRaw (h, Role::Osc1RvbWidth, c.width);
        setRaw (h, Role::Osc1RvbDamp, c.damping);
        setRaw (h, Role::Osc1RvbAmt, c.amount);
        // An empty block is enough for the processor to pass the raw values on to the reverb.
        h.render (0);

        const auto& p = inside (h.processor).reverbTavo.getParameters();
        EXPECT_NEAR (0.1 * c.size, p.roomSize, 1e-6);
        EXPECT_NEAR (0.1 * c.width, p.width, 1e-6);
        EXPECT_NEAR (0.1 * c.damping, p.damping, 1e-6);
        EXPECT_NEAR (c.wet, p.wetLevel, 1e-6);
        EXPECT_NEAR (c.dry, p.dryLevel, 1e-6);
        // Freeze stays off for every case.
        EXPECT_EQ (0.0f, p.freezeMode);
    }
}

// The echo serves both sides, so at the centre pan the two sides
// differ only through the reverb's wet, stereo part.
TEST (DuloProcessorTavoChain, WithoutReverbTheCentredChainIsTheSameOnBothSides)
{
    for (float amount : { -5.0f, 5.0f })
    {
        SCOPED_TRACE ("reverb amount " + std::to_string (amount));
        auto h = tavoHarness();
        h->setRole (Role::Osc1Pan, 5.0f);
        h->setRole (Role::Osc1RvbAmt, amount);
        h->setRole (Role::Osc1EchoAmt, 3.0f);
        h->render (noteBlock, { { 0, on (60) } }); // past the reverb's 10 ms level ramp
        const auto out = h->render (noteBlock);

        ASSERT_GT (peak (channel (out, 0)), 0.01);
        // At amount -5 the wet level is 0, so both channels must match sample for sample; at 5 the
        // wet part must make them differ.
        if (amount == -5.0f)
            EXPECT_EQ (channel (out, 0), channel (out, 1));
        else
            EXPECT_NE (channel (out, 0), channel (out, 1));
    }
}

TEST (DuloProcessorTavoChain, ToneFiltersSitAtTheirCutoffsEvenForAnEmptyBlock)
{
    struct Case
    {
        double sampleRate;
        float lowpass, hipass;
        double lowpassHz, hipassHz;
    };
    // Cutoffs are hz (value), and the low-pass is raised to the high-pass's value when set lower:
    // in the first case 4 and 6 both give hz (6) = 880. At 22050 Hz the low-pass is held at 0.45 *
    // 22050 = 9922.5 Hz instead of hz (10) = 14080.
    const Case cases[] = {
        { 48000.0, 4.0f, 6.0f, 880.0, 880.0 }, // the low-pass never sits below the high-pass
        { 48000.0, 7.0f, 3.0f, 1760.0, 110.0 },
        { 44100.0, 5.85f, 4.15f, hz (5.85), hz (4.15) },
        { 48000.0, 10.0f, 10.0f, 14080.0, 14080.0 },
        { 22050.0, 10.0f, 9.0f, 0.45 * 22050.0, 7040.0 }, // held at 0.45 sr
        { 48000.0, 0.0f, 0.0f, 13.75, 13.75 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("low-pass " + std::to_string (c.lowpass) + ", high-pass " + std::to_string (c.hipass));
        ProcessorHarness h (c.sampleRate);
        h.setRole (Role::Osc1Lowpass, c.lowpass);
        h.setRole (Role::Osc1Hipass, c.hipass);
        h.render (0);

        const auto& lp = inside (h.processor).toneLowpass;
        const auto& hp = inside (h.processor).toneHighpass;
        // g must match the prewarped tan (pi * f / sampleRate) to a relative 2e-5, and both
        // filters must share the fixed k.
        EXPECT_NEAR (std::tan (pi * c.lowpassHz / c.sampleRate), lp.g, 2e-5 * lp.g);
        EXPECT_NEAR (std::tan (pi * c.hipassHz / c.sampleRate), hp.g, 2e-5 * hp.g);
        EXPECT_FLOAT_EQ (1.4144272f, lp.k);
        EXPECT_FLOAT_EQ (1.4144272f, hp.k);
    }
}

// One processor, a note struck in every block, through changing pitches and
// rates (a setting met again after others, a rate changed under standing
// pitches): after each block the tone filters hold exactly the tuning a
// filter set to those cutoffs gets.
TEST (DuloProcessorTavoChain, ToneFiltersFollowEveryChangeOfPitchOrRate)
{
    struct Step
    {
        double sampleRate;
        float lowpass, hipass;
    };
    const Step steps[] = {
        { 48000.0, 7.0f, 3.0f },
        { 48000.0, 7.0f, 3.0f },
        { 48000.0, 6.5f, 3.0f },
        { 48000.0, 6.5f, 6.75f },
        { 48000.0, 7.0f, 3.0f },
        { 44100.0, 7.0f, 3.0f },
        { 44100.0, 7.0f, 3.0f },
        { 48000.0, 7.0f, 3.0f },
    };

    ProcessorHarness h;
    h.setRole (Role::Osc1Sustain, 10.0f);
    for (const auto& s : steps)
    {
        SCOPED_TRACE ("low-pass " + std::to_string (s.lowpass) + ", high-pass " + std::to_string (s.hipass) + " at "
                      + std::to_string (s.sampleRate));
        // A rate change goes through setRateAndBufferSizeDetails and prepareToPlay, as a host
        // would do it, before the next block.
        if (s.sampleRate != h.sampleRate)
        {
            h.sampleRate = s.sampleRate;
            h.processor.setRateAndBufferSizeDetails (s.sampleRate, 512);
            h.processor.prepareToPlay (s.sampleRate, 512);
        }
        h.setRole (Role::Osc1Lowpass, s.lowpass);
        h.setRole (Role::Osc1Hipass, s.hipass);
        // A short block with a fresh note, so the filters are retuned while voices are sounding.
        h.render (32, { { 0, on (60) } });

        const auto rate = (float) s.sampleRate;
        Svf lowpass, hipass;
        // The expected low-pass uses max (lowpass, hipass), mirroring the hold seen above; the
        // fourth step puts it at 6.75 instead of 6.5.
        lowpass.setCutoff (pitchHz (std::max (s.lowpass, s.hipass)), 1.4144272f, rate);
        hipass.setCutoff (pitchHz (s.hipass), 1.4144272f, rate);
        for (const auto& [expected, actual] : { std::pair (&lowpass, &inside (h.processor).toneLowpass),
                                                std::pair (&hipass, &inside (h.processor).toneHighpass) })
        {
            // Exact equality: the processor must reach bit-identical coefficients to a filter
            // freshly set to the same cutoff, whatever it was tuned to before.
            EXPECT_EQ (expected->g, actual->g);
            EXPECT_EQ (expected->a1, actual->a1);
            EXPECT_EQ (expected->a2, actual->a2);
            EXPECT_EQ (expected->a3, actual->a3);
        }
    }
}

TEST (DuloProcessorTavoChain, EchoDelayStartsAtItsTargetAndGlidesToNewOnes)
{
    struct Case
    {
        float delay;
        float samples;
    };
    const Case cases[] = { { 0.0f, 1.0f }, { 0.5f, 22050.0f }, { 2.0f, 88200.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("delay " + std::to_string (c.delay));
        ProcessorHarness h (44100.0);
        // At 44100 Hz the delay line holds 97024 samples. A smoothed delay of -1 marks that no
        // target has been taken up yet.
        ASSERT_EQ (97024u, inside (h.processor).echo.line.size());
        EXPECT_EQ (-1.0f, inside (h.processor).echo.smoothedDelay);
        h.setRole (Role::Osc1EchoDelay, c.delay);
        h.render (0);
        // The first block jumps straight to delay * sampleRate, with a floor of 1 sample for a
        // delay of 0; 2 s gives 88200.
        EXPECT_EQ (c.samples, inside (h.processor).echo.smoothedDelay);
    }

    ProcessorHarness h (44100.0);
    h.setRole (Role::Osc1EchoDelay, 0.5f);
    h.render (0);
    h.setRole (Role::Osc1EchoDelay, 1.0f);
    h.render (2205);
    // From 22050 to a target of 44100, after 2205 samples the gap must have shrunk by e^-1. This
    // fits a one-pole glide with a time constant of 2205 samples, 50 ms at this rate.
    EXPECT_NEAR (44100.0 - 22050.0 * std::exp (-1.0), inside (h.processor).echo.smoothedDelay, 0.5);
}

// With the lattices' storage removed the ensemble contributes silence: at
// amount 0 the sound is unchanged and at 10 (no dry signal) it is silent.
// Amount 5 lies halfway between 0 and 10.
TEST (DuloProcessorTavoChain, EnsembleAmountCrossfadesFromTheDrySignalToTheLattices)
{
    // Clearing each shifter's buffer in both lattices leaves the ensemble with no stored signal,
    // so its wet part is silent.
    const auto renderAt = [] (float amount, bool withLattices) {
        auto h = tavoHarness();
        h->setRole (Role::Osc1EnsembleAmt, amount);
        if (! withLattices)
            for (auto* lattice : { &inside (h->processor).ensemble.latticeA, &inside (h->processor).ensemble.latticeB })
                for (auto& shifter : *lattice)
                    shifter.buffer.clear();
        return channel (h->render (noteBlock, { { 0, on (60) } }), 0);
    };

    const auto dry = renderAt (0.0f, true);
    const auto wet = renderAt (10.0f, true);
    ASSERT_GT (peak (dry), 0.01);
    ASSERT_GT (peak (wet), 0.01);
    ASSERT_NE (dry, wet);

    EXPECT_EQ (dry, renderAt (0.0f, false));
    EXPECT_TRUE (silent (renderAt (10.0f, false)));
    // The crossfade is amount / 10: amount 5 weighs dry and wet at 0.5 each, and amount 2 at 0.8
    // dry and 0.2 wet.
    expectLinear (renderAt (5.0f, true), { { dry, 0.5 }, { wet, 0.5 } });
    expectLinear (renderAt (2.0f, true), { { dry, 0.8 }, { wet, 0.2 } });
}

TEST (DuloProcessorTavoChain, PhaserLfoAndStagesRunWhateverTheAmount)
{
    std::vector<float> outputs[2];
    const float amounts[] = { 0.0f, 10.0f };
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE ("phaser amount " + std::to_string (amounts[i]));
        auto h = tavoHarness();
        h->setRole (Role::Osc1PhaseAmt, amounts[i]);
        h->setRole (Role::Osc1PhaseRate, -3.0f);
        outputs[i] = channel (h->render (1000, { { 0, on (60) } }), 0);

        const auto& phaser = inside (h->processor).phaser;
        EXPECT_EQ (48000.0, phaser.sampleRate);
        // After 1000 samples the LFO phase must equal 1000 * hz (-3) / 48000, about 0.0358,
        // whatever the amount. A non-zero last stage state shows that the stages ran as well.
        EXPECT_NEAR (1000.0 * hz (-3.0) / 48000.0, phaser.phase, 1e-5);
        EXPECT_NE (0.0f, phaser.state[3]);
    }
    // Amount 0 and 10 must still sound different, so the amount does act on the output.
    EXPECT_NE (outputs[0], outputs[1]);
}

TEST (DuloProcessorTavoChain, HeldNoteBlocksAllocateNothing)
{
    auto h = tavoHarness();
    h->setRole (Role::Osc1EchoAmt, 3.0f);
    // A first block with the note-on runs before counting starts; only the following steady blocks
    // are checked.
    h->render (512, { { 0, on (60) } });

    // The buffer and MIDI buffer are made before the scope opens, so their own allocations are not
    // counted.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    AllocationScope scope;
    for (int block = 0; block < 8; ++block)
        h->processor.processBlock (buffer, midi);
    EXPECT_EQ (0u, scope.allocations());
}
