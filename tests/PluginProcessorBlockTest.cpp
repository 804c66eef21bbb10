/*
 * Drives DuloProcessor block by block through ProcessorHarness and inspects its internals through
 * inside(). It checks where MIDI events take effect within 32-sample sub-blocks, how keys are
 * routed to the Tavo and Pluck engines by their ranges, and what silences voices. It also covers
 * how pitch bend is rounded, how the buses are sanitised before the DC blocker, and that output
 * stays bounded, allocation-free and smooth. Helpers make note events, count an engine's active
 * voices, and confine play to one engine by emptying the other's key range. runBus seeds the
 * random sources, so two runs differing only in their events can be compared sample by sample.
 */
#include "AllocationCounter.h"
#include "ProcessorHarness.h"
#include "ProcessorProbe.h"
#include "SignalMeasure.h"
#include "reference/PinkNoise.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Dulo;

namespace
{
using Events = std::vector<std::pair<int, juce::MidiMessage>>;

// Velocity 100 on channel 1 unless another channel is given.
juce::MidiMessage on (int key, int channel = 1) { return juce::MidiMessage::noteOn (channel, key, (juce::uint8) 100); }
juce::MidiMessage off (int key) { return juce::MidiMessage::noteOff (1, key); }

// Returns the first nonzero sample of channel 0 within numSamples, or -1 if all are zero.
int firstNonZero (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        if (buffer.getSample (0, i) != 0.0f)
            return i;
    return -1;
}

int activeVoices (const DuloProcessor& p, bool tavo)
{
    int n = 0;
    if (tavo)
        for (const auto& v : inside (p).tavo.part.voices)
            n += v.active ? 1 : 0;
    else
        for (const auto& v : inside (p).pluck.part.voices)
            n += v.active ? 1 : 0;
    return n;
}

// Tavo only over the whole keyboard: the Pluck range is emptied.
void tavoOnly (ProcessorHarness& h)
{
    // A lower end of 10 above an upper end of 0 leaves no key for Pluck.
    h.setRole (Role::Osc2LowerRange, 10.0f);
    h.setRole (Role::Osc2UpperRange, 0.0f);
}
} // namespace

TEST (DuloProcessorBlock, NotesTakeEffectAtTheStartOfTheirSubBlock)
{
    {
        ProcessorHarness h;
        tavoOnly (h);
        h.render (64, { { 40, on (60) } });
        // With 32-sample sub-blocks, sample 40 lies in the second one, which starts at 32.
        EXPECT_EQ (32, firstNonZero (inside (h.processor).tavoBus, 64)) << "a note at 40 starts at 32";
    }
    {
        ProcessorHarness h;
        tavoOnly (h);
        h.render (64, { { 0, on (60) }, { 31, on (67) } });
        const auto& voices = inside (h.processor).tavo.part.voices;
        ASSERT_TRUE (voices[0].active && voices[1].active);
        // Equal envelope levels prove the note at 31 was moved back to sample 0 with the first.
        EXPECT_EQ (voices[0].env.level, voices[1].env.level) << "both started at sample 0";
        EXPECT_EQ (0, firstNonZero (inside (h.processor).tavoBus, 64));
    }
    {
        ProcessorHarness h;
        // Both events lie at or past the 64-sample end; they are dropped rather than carried into
        // the next block.
        h.render (64, { { 64, on (60) }, { 100, on (62) } });
        EXPECT_EQ (0, activeVoices (h.processor, true)) << "events at or past the block's end are dropped";
        h.render (64);
        EXPECT_EQ (0, activeVoices (h.processor, true));
    }
}

namespace
{
// Pluck only over the whole keyboard: the Tavo range is emptied.
void pluckOnly (ProcessorHarness& h)
{
    h.setRole (Role::Osc1LowerRange, 10.0f);
    h.setRole (Role::Osc1UpperRange, 0.0f);
}

// One engine's bus over blocks of the given sizes and events, end to end,
// with the engine's voice 0 gate at the end.
struct BusRun
{
    std::vector<float> bus;
    bool gate;
};

BusRun runBus (bool tavo, bool mono, const std::vector<std::pair<int, Events>>& blocks)
{
    ProcessorHarness h;
    if (tavo)
        tavoOnly (h);
    else
        pluckOnly (h);
    // Tavo's mode comes from Osc1MonoPoly and Pluck's from Osc2Mono; 0 means mono and 10 poly, as
    // the check on settings.mono confirms.
    h.setRole (tavo ? Role::Osc1MonoPoly : Role::Osc2Mono, mono ? 0.0f : 10.0f);
    // Fixed seeds make the bus depend only on the events, so two runs can be compared for exact
    // equality.
    inside (h.processor).modRandom.setSeed (4321);
    for (auto& voice : inside (h.processor).tavo.part.voices)
        voice.rng.setSeed (99);
    BusRun run;
    for (const auto& [size, events] : blocks)
    {
        h.render (size, events);
        EXPECT_EQ (mono, tavo ? inside (h.processor).tavo.settings.mono : inside (h.processor).pluck.settings.mono);
        const auto& bus = tavo ? inside (h.processor).tavoBus : inside (h.processor).pluckBus;
        // Appends the first size samples of the engine's bus, channel 0.
        run.bus.insert (run.bus.end(), bus.getReadPointer (0), bus.getReadPointer (0) + size);
    }
    // Gate of voice 0 after the last block, used to see that the release happened.
    run.gate = tavo ? (bool) inside (h.processor).tavo.part.voices[0].gate : inside (h.processor).pluck.part.voices[0].gate;
    return run;
}

} // namespace

// A note-off in the sub-block of its note-on applies at the start of the
// next sub-block: the note sounds exactly as one released there.
TEST (DuloProcessorBlock, ANoteShorterThanASubBlockSoundsThroughIt)
{
    // clang-format off
    const struct
    {
        const char* what;
        bool tavo, mono;
        // Each case pairs a note released inside the sub-block of its note-on with the same note
        // released at the next sub-block start. In the examples, 3..18 pairs with 32, and 33..47
        // in a 48-sample block pairs with sample 0 of the next block.
        std::vector<std::pair<int, Events>> shortNote, releasedNext;
    } cases[] = {
        { "Tavo, 15 samples", true, false, { { 512, { { 3, on (60) }, { 18, off (60) } } } },
          { { 512, { { 3, on (60) }, { 32, off (60) } } } } },
        { "Pluck, 15 samples", false, false, { { 512, { { 3, on (60) }, { 18, off (60) } } } },
          { { 512, { { 3, on (60) }, { 32, off (60) } } } } },
        { "Tavo mono, same sample", true, true, { { 512, { { 40, on (60) }, { 40, off (60) } } } },
          { { 512, { { 40, on (60) }, { 64, off (60) } } } } },
        { "Pluck mono, 15 samples", false, true, { { 512, { { 3, on (60) }, { 18, off (60) } } } },
          { { 512, { { 3, on (60) }, { 32, off (60) } } } } },
        { "Tavo, in a block's last sub-block", true, false, { { 48, { { 33, on (60) }, { 47, off (60) } } }, { 256, {} } },
          { { 48, { { 33, on (60) } } }, { 256, { { 0, off (60) } } } } },
        { "Pluck, in a block's last sub-block", false, false, { { 48, { { 33, on (60) }, { 47, off (60) } } }, { 256, {} } },
          { { 48, { { 33, on (60) } } }, { 256, { { 0, off (60) } } } } },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        const auto shortNote = runBus (c.tavo, c.mono, c.shortNote);
        const auto releasedNext = runBus (c.tavo, c.mono, c.releasedNext);
        // The note must be audible, so the equality below does not merely compare two silences.
        EXPECT_GT (peak (shortNote.bus), 0.01f) << c.what;
        EXPECT_EQ (releasedNext.bus, shortNote.bus) << c.what;
        // The short note's gate is closed by the end, so its release did apply.
        EXPECT_FALSE (shortNote.gate) << c.what;
    }
}

// A short note that steals a sounding Pluck voice waits out the 4 ms
// restart fade, then sounds one slice as if still held before it releases.
TEST (DuloProcessorBlock, AShortNoteOnAFadingPluckVoiceSoundsAfterTheFade)
{
    // Six keys from 48 to 58 in steps of 2 sound first; key 72 in the second block then steals a
    // sounding voice.
    Events chord;
    for (int k = 0; k < 6; ++k)
        chord.push_back ({ 0, on (48 + 2 * k) });
    const auto withSeventh = [&chord] (Events seventh) {
        return std::vector<std::pair<int, Events>> { { 512, chord }, { 512, seventh } };
    };
    const auto held = runBus (false, false, withSeventh ({ { 64, on (72) } }));
    const auto shortNote = runBus (false, false, withSeventh ({ { 64, on (72) }, { 79, off (72) } }));

    // 4 ms at 48 kHz is 192 samples.
    const auto fade = (size_t) (48000.0 * 0.004);
    // The second block starts at 512 and the note at 64, so with the fade this gives 512 + 64 +
    // 192 - 1 = 767.
    const auto waitedNoteStart = 512 + 64 + fade - 1;
    size_t firstDifference = 0;
    while (firstDifference < held.bus.size() && held.bus[firstDifference] == shortNote.bus[firstDifference])
        ++firstDifference;
    // The short and held runs must agree for a whole sub-block after the fade, so the short note
    // first sounds as if held.
    EXPECT_GE (firstDifference, waitedNoteStart + subBlock) << "the waited note sounds a whole slice";
    // The runs must differ somewhere, or the short note never released.
    EXPECT_LT (firstDifference, held.bus.size()) << "and then releases";
}

TEST (DuloProcessorBlock, KeyRanges)
{
    const struct
    {
        const char* what;
        float tavoLower, tavoUpper, pluckLower, pluckUpper;
        int key;
        bool tavo, pluck;
    } cases[] = {
        { "default ranges: both engines", 0.0f, 9.953273f, 0.0f, 10.0f, 127, true, true },
        { "Tavo from key 64", 5.0f, 9.953273f, 0.0f, 0.0f, 64, true, false },
        { "below the Tavo floor", 5.0f, 9.953273f, 0.0f, 0.0f, 63, false, false },
        { "split: low key to Pluck", 5.0f, 10.0f, 0.0f, 4.95f, 60, false, true },
        { "split: high key to Tavo", 5.0f, 10.0f, 0.0f, 4.95f, 64, true, false },
        { "key in neither range", 6.0f, 10.0f, 0.0f, 2.0f, 40, false, false },
    };
    // The cases show that a Tavo lower end of 5 admits key 64 but not 63. A Pluck range of 0..0
    // admits neither, and a key outside both ranges reaches no engine and no arpeggiator.
    for (const auto& c : cases)
    {
        ProcessorHarness h;
        h.setRole (Role::Osc1LowerRange, c.tavoLower);
        h.setRole (Role::Osc1UpperRange, c.tavoUpper);
        h.setRole (Role::Osc2LowerRange, c.pluckLower);
        h.setRole (Role::Osc2UpperRange, c.pluckUpper);
        h.render (32, { { 0, on (c.key) } });
        EXPECT_EQ (c.tavo ? 1 : 0, activeVoices (h.processor, true)) << c.what;
        EXPECT_EQ (c.pluck ? 1 : 0, activeVoices (h.processor, false)) << c.what;
        // Each routed key also enters that engine's arpeggiator held list, and only there.
        EXPECT_EQ (c.tavo ? 1u : 0u, inside (h.processor).tavo.arp.held.size()) << c.what;
        EXPECT_EQ (c.pluck ? 1u : 0u, inside (h.processor).pluck.arp.held.size()) << c.what;
    }
}

TEST (DuloProcessorBlock, ANoteOffIsTestedAgainstTheRangeOfItsMoment)
{
    ProcessorHarness h;
    tavoOnly (h);
    h.render (32, { { 0, on (60) } });
    // Raising Tavo's lower end to 6 takes key 60 out of range, so the following note-off is
    // ignored.
    h.setRole (Role::Osc1LowerRange, 6.0f);
    h.render (32, { { 0, off (60) } });
    EXPECT_TRUE (inside (h.processor).tavo.part.voices[0].gate) << "the key stays held";
    EXPECT_EQ (1u, inside (h.processor).tavo.arp.held.size());
}

TEST (DuloProcessorBlock, AllNotesAndAllSoundOffSilenceEverythingAtOnce)
{
    // The two standard MIDI mode controllers 120 and 123 are sent on channel 9; both must clear
    // both engines.
    for (const int controller : { 120, 123 })
    {
        ProcessorHarness h;
        // Latching keeps a released key in the arpeggiator's notes, so the clear must empty those
        // too.
        h.setRole (Role::Arpeg1Latch, 1);
        h.setRole (Role::Arpeg2Latch, 1);
        h.render (64, { { 0, on (60) }, { 0, on (64) } });
        h.render (64, { { 0, off (60) } });
        ASSERT_GT (activeVoices (h.processor, true), 0);

        // Sent at sample 5, yet every voice is checked off at once after the block.
        h.render (64, { { 5, juce::MidiMessage::controllerEvent (9, controller, 0) } });
        EXPECT_EQ (0, activeVoices (h.processor, true)) << controller;
        EXPECT_EQ (0, activeVoices (h.processor, false)) << controller;
        for (const auto* arp : { &inside (h.processor).tavo.arp, &inside (h.processor).pluck.arp })
        {
            EXPECT_TRUE (arp->held.empty()) << controller;
            EXPECT_TRUE (arp->notes.empty()) << "latched notes too, " << controller;
        }
    }
}

TEST (DuloProcessorBlock, APendingProgramChangeSilencesBeforeTheBlock)
{
    ProcessorHarness h;
    h.render (64, { { 0, on (60) } });
    ASSERT_GT (activeVoices (h.processor, true), 0);
    inside (h.processor).programChangePending = true;
    // A zero-length block still handles the pending flag and silences all voices.
    h.render (0);
    EXPECT_FALSE (inside (h.processor).programChangePending);
    EXPECT_EQ (0, activeVoices (h.processor, true));
    EXPECT_EQ (0, activeVoices (h.processor, false));
}

TEST (DuloProcessorBlock, PitchWheelBendsByTheRoundedRanges)
{
    const struct
    {
        int wheel;
        float tavoRange, pluckRange;
        double tavoBend, pluckBend;
    } cases[] = {
        { 16383, 2.28f, 2.5f, 2.0 * 8191.0 / 8192.0 / 12.0, 3.0 * 8191.0 / 8192.0 / 12.0 },
        { 0, 12.0f, 0.4f, -1.0, 0.0 },
        { 8192, 7.0f, 7.0f, 0.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        ProcessorHarness h;
        h.setRole (Role::Osc1BendRange, c.tavoRange);
        h.setRole (Role::Osc2BendRange, c.pluckRange);
        h.render (32, { { 0, juce::MidiMessage::pitchWheel (3, c.wheel) } });
        EXPECT_NEAR (c.tavoBend, inside (h.processor).tavo.state.bend, 1.0e-7) << c.wheel;
        EXPECT_NEAR (c.pluckBend, inside (h.processor).pluck.state.bend, 1.0e-7) << c.wheel;
        h.render (32);
        // The bend persists through a block without a wheel event.
        EXPECT_NEAR (c.tavoBend, inside (h.processor).tavo.state.bend, 1.0e-7) << "the bend stays";
    }
}

TEST (DuloProcessorBlock, BusesTakeNoNonFiniteOrRunawaySamples)
{
    ProcessorHarness h;
    tavoOnly (h);
    h.render (32, { { 0, on (60) } });
    auto& p = h.processor;

    // A NaN gain makes the voice output NaN; resetting the blocker clears its history so the next
    // values show what entered.
    inside (p).tavo.part.voices[0].gain = std::numeric_limits<float>::quiet_NaN();
    inside (p).busDc.reset();
    h.render (64);
    EXPECT_EQ (0.0f, inside (p).busDc.prevIn[0]) << "a NaN enters the DC blocker as 0";
    EXPECT_EQ (0.0f, inside (p).busDc.prevOut[0]);

    // A huge gain drives the bus far out of range; the input is clamped to ±50 before the blocker.
    inside (p).tavo.part.voices[0].gain = 1.0e9f;
    h.render (64);
    EXPECT_EQ (50.0f, std::abs (inside (p).busDc.prevIn[0])) << "a runaway sample enters as +-50";
    EXPECT_LE (std::abs (inside (p).busDc.prevOut[0]), 100.0f * 64.0f);
}

TEST (DuloProcessorBlock, PinkNoiseHasEqualPowerPerOctave)
{
    Dulo::PinkNoiseFilter pink;
    juce::Random random (17);
    const int n = 1 << 17;
    // performFrequencyOnlyForwardTransform needs twice the transform size in floats, so the upper
    // half is workspace.
    std::vector<float> data ((size_t) n * 2, 0.0f);
    for (int i = 0; i < n; ++i)
        data[(size_t) i] = Dulo::Reference::pinkNoise (pink, 2.0f * random.nextFloat() - 1.0f);
    juce::dsp::FFT (17).performFrequencyOnlyForwardTransform (data.data());

    // 48000 / 131072 is about 0.366 Hz per bin.
    const double binHz = 48000.0 / n;
    auto octavePower = [&] (double lowHz) {
        double sum = 0.0;
        // Sums squared magnitudes over the bins from lowHz up to, but not including, twice lowHz,
        // so one octave.
        for (int bin = (int) (lowHz / binHz); bin < (int) (2.0 * lowHz / binHz); ++bin)
            sum += (double) data[(size_t) bin] * data[(size_t) bin];
        return sum;
    };
    const double reference = octavePower (1000.0);
    for (const double low : { 50.0, 100.0, 200.0, 400.0, 2000.0, 4000.0, 8000.0 })
        EXPECT_NEAR (0.0, 10.0 * std::log10 (octavePower (low) / reference), 1.0) << low << " Hz octave";
}

TEST (DuloProcessorBlock, RobustAtEveryRateAndBlockSize)
{
    juce::Random random (23);
    for (const double rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        ProcessorHarness h (rate, 512);
        // Random values for every parameter, set once per rate, so unusual settings meet every
        // block size.
        for (int param = 0; param < Dulo::numParams; ++param)
            h.processor.getParameters()[param]->setValueNotifyingHost (random.nextFloat());

        // The block sizes include 0 and 1, sizes around the 32-sample sub-block, and sizes far
        // above the prepared 512.
        for (const int block : { 0, 1, 17, 31, 32, 33, 64, 512, 4096, 8192 })
        {
            Events events;
            for (int e = 0; e < 6; ++e)
            {
                const int key = 24 + random.nextInt (80);
                // max keeps the bound positive, so a 0-sample block gets its events at sample 0,
                // past its end.
                events.push_back ({ random.nextInt (std::max (block, 1)), on (key) });
                if (random.nextBool())
                    events.push_back ({ random.nextInt (std::max (block, 1)), off (key) });
            }
            const auto out = h.render (block, events);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                {
                    const float x = out.getSample (ch, i);
                    ASSERT_TRUE (std::isfinite (x)) << rate << " Hz, block " << block;
                    ASSERT_LE (std::abs (x), 1.0f) << rate << " Hz, block " << block;
                }
        }
    }
}

TEST (DuloProcessorBlock, SteadyPlayingAllocatesNothing)
{
    ProcessorHarness h (48000.0, 256);
    // Both arpeggiators run with the given direction, clock divide and gate settings, while chorus
    // and noise are on, so their paths are counted too.
    h.setRole (Role::Arpeg1Direction, 3);
    h.setRole (Role::Arpeg2Direction, 1);
    h.setRole (Role::Arpeg1ClockDivide, 0);
    h.setRole (Role::Arpeg2ClockDivide, 0);
    h.setRole (Role::Arpeg1GateOnoff, 0);
    h.setRole (Role::Arpeg2GateOnOff, 0);
    h.setRole (Role::Osc2ChorusOn, 10.0f);
    h.setRole (Role::Osc1NoiseAmt, 1.0f);
    Events chord;
    for (const int key : { 48, 52, 55, 60, 64, 67, 72 })
        chord.push_back ({ 0, on (key) });
    h.render (256, chord);
    // Warm-up blocks let any first-use setup happen before counting starts.
    for (int b = 0; b < 20; ++b)
        h.render (256);
    ASSERT_GE (inside (h.processor).tavo.arp.soundingNote, 0) << "the first arpeggiator plays";
    ASSERT_GE (inside (h.processor).pluck.arp.soundingNote, 0) << "the second arpeggiator plays";

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // Reserving space keeps addEvent from allocating inside the counted scope.
    midi.ensureSize (256);
    AllocationScope scope;
    for (int b = 0; b < 400; ++b)
    {
        midi.clear();
        if (b % 50 == 0)
            midi.addEvent (on (50 + b / 50), 10);
        h.processor.processBlock (buffer, midi);
    }
    EXPECT_EQ (0u, scope.allocations());
}

TEST (DuloProcessorBlock, AHeldNoteRunsSmoothlyAcrossSubBlockBoundaries)
{
    ProcessorHarness h (48000.0, 512);
    tavoOnly (h);
    // These settings reduce Tavo to a plain sine with full sustain, no attack and open filters.
    const std::pair<int, float> plainSine[] = {
        { Role::Osc1WaveType, 0 },
        { Role::Osc1NoiseAmt, 0 },
        { Role::Osc1VibAmt, 0 },
        { Role::Osc1DetuneWidth, 0 },
        { Role::Osc1DetuneAmt, 0 },
        { Role::Osc1PhaseAmt, 0 },
        { Role::Osc1EnsembleAmt, 0 },
        { Role::Osc1EchoAmt, 0 },
        { Role::Osc1RvbAmt, -5 },
        { Role::Osc1Sustain, 10 },
        { Role::Osc1Attack, 0 },
        { Role::Osc1Lowpass, 10 },
        { Role::Osc1Hipass, 0 },
    };
    for (const auto& [slot, value] : plainSine)
        h.setRole (slot, value);

    // Key 69 is 440 Hz under the standard MIDI tuning; the attack block is left out of the
    // measurement.
    h.render (512, { { 0, on (69) } });
    std::vector<float> x;
    for (int b = 0; b < 40; ++b)
    {
        const auto block = h.render (512);
        x.insert (x.end(), block.getReadPointer (0), block.getReadPointer (0) + 512);
    }

    // A sine of amplitude A bends by at most A (2 pi f / sr)^2 per sample; a
    // jump at a sub-block edge would bend far more.
    float amplitude = 0.0f, curvature = 0.0f;
    for (size_t i = 1; i + 1 < x.size(); ++i)
    {
        amplitude = std::max (amplitude, std::abs (x[i]));
        // The second difference approximates the curvature of the waveform.
        curvature = std::max (curvature, std::abs (x[i + 1] - 2.0f * x[i] + x[i - 1]));
    }
    const double bend = std::pow (2.0 * juce::MathConstants<double>::pi * 440.0 / 48000.0, 2.0);
    ASSERT_GT (amplitude, 0.01f);
    // The 1.2 factor leaves a margin over the bound for an ideal sine.
    EXPECT_LT (curvature, 1.2 * bend * amplitude);
    // The strongest frequency must lie within 3 cents of 440 Hz.
    EXPECT_NEAR (0.0, centsBetween (strongestFrequency (x, 48000.0), 440.0), 3.0);
}
