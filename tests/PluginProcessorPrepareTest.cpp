/*
 * Tests that parameter values become the right entries in the two engines' records, and that
 * prepareToPlay sizes and clears the engines correctly. Each test works the same way: a
 * ProcessorHarness sets role values, renders a block, and then reads the processor's private
 * members through inside(). The conversion happens while a block is rendered, so a test must set
 * its values and render before it reads anything. Keeping records between blocks is checked
 * against a conversion from scratch. The prepare tests check three things: that line sizes grow
 * with the rate, that scratch buffers never shrink, and that voices and arpeggiators are reset
 * while the modulation phases, bend and chorus phase are kept.
 */
#include "ParamsChoices.h"
#include "ProcessorHarness.h"
#include "ProcessorProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace Dulo;

namespace
{
constexpr double semitone = 1.0 / 12.0;

// Every value that the conversion writes into the engines' records.
std::vector<double> records (const DuloProcessor& p)
{
    const auto& t = inside (p).tavo.state;
    const auto& k = inside (p).pluck.state;
    // The order is fixed so that two vectors can be compared entry by entry; index 0 is the Tavo
    // sample rate, which the new-rate check reads as kept[0]. Enums and bools are widened to
    // double so that one vector holds them all.
    std::vector<double> v { t.sampleRate, (double) t.wave, t.detuneWidth, t.detuneAmt, t.noiseTone, t.noiseAmt, t.attack,
                            t.decay, t.sustain, t.release, t.vibDelay, t.velocityDepth, t.portamento, t.octave,
                            k.sampleRate, (double) k.wave, k.basePitch, k.harshTone, k.noteSwell, k.velToTone, k.velToVolume,
                            k.preCutoff, k.preRes, k.preEnvAmt, (double) k.preFilterOn, k.attack, k.decay, k.sustain,
                            k.release, (double) k.envDelay, k.harmonicsAmt, k.harmonicsKeyFollow, k.harmonicsLength,
                            (double) k.harmonicsReverse, (double) k.harmonicsShape, k.detune, k.portamento, k.vibDelay,
                            k.transientAttack, k.transientDecay, k.transientAmt, k.postCutoff, k.postRes,
                            (double) k.postTrackShape };
    // Tavo's settings are appended first, then Pluck's, with the same nine entries for each.
    for (const auto* s : { &inside (p).tavo.settings, &inside (p).pluck.settings })
        v.insert (v.end(), { (double) s->mono, (double) s->retrigger, s->bendRange, (double) s->arp.direction,
                             (double) s->arp.octaveSpan, (double) s->arp.latch, s->arp.div, (double) s->arp.gated,
                             (double) s->arp.openGates });
    return v;
}

// The records as a conversion from scratch gives them for the present
// values and rate.
std::vector<double> convertedAfresh (ProcessorHarness& h)
{
    // Clearing the rate the records were made for makes the next block treat everything as new,
    // and a zero-sample block runs that conversion without making sound.
    inside (h.processor).statesRate = 0.0;
    h.render (0);
    return records (h.processor);
}

// A value of the parameter far from its present one: the other end of the
// range, or the next choice item.
float otherValue (DuloProcessor& p, int param)
{
    const auto& def = paramDefs[(size_t) param];
    const float now = inside (p).rawValues[(size_t) param]->load();
    // Choice parameters step to the next item and wrap around: with five labels, item 4 goes to 0.
    if (isChoice (def))
        return (float) ((juce::roundToInt (now) + 1) % (int) choices()[(size_t) param].labels.size());
    // Continuous parameters jump to the end farther from the midpoint: in a range of 0 to 10, a
    // value of 3 is not above 5, so the result is 10.
    return now > 0.5f * (def.min + def.max) ? def.min : def.max;
}
} // namespace

TEST (DuloProcessorStates, ParametersConvertIntoTheEngineRecords)
{
    // Each case sets one role at one sample rate, renders an empty block, and reads one field
    // through its lambda, which widens ints and bools to double.
    const struct
    {
        const char* what;
        int slot;
        float value;
        double sampleRate;
        std::function<double (const DuloProcessor&)> field;
        double expected;
    } cases[] = {
        { "Pluck wave item 4 (Pulse) plays the triangle", Role::Osc2WaveType, 4, 48000, [] (auto& p) { return inside (p).pluck.state.wave; }, 3 },
        { "Pluck wave item 6 (Pink Noise) plays the triangle", Role::Osc2WaveType, 6, 48000, [] (auto& p) { return inside (p).pluck.state.wave; }, 3 },
        { "Pluck wave item 2 (Ramp)", Role::Osc2WaveType, 2, 48000, [] (auto& p) { return inside (p).pluck.state.wave; }, 2 },
        { "Tavo wave item 10", Role::Osc1WaveType, 10, 48000, [] (auto& p) { return inside (p).tavo.state.wave; }, 10 },
        { "base pitch -0.74 rounds to -1", Role::Osc2BasePitch, -0.74f, 48000, [] (auto& p) { return inside (p).pluck.state.basePitch; }, -1 },
        { "base pitch 0.5 rounds away from zero", Role::Osc2BasePitch, 0.5f, 48000, [] (auto& p) { return inside (p).pluck.state.basePitch; }, 1 },
        { "base pitch -0.5 rounds away from zero", Role::Osc2BasePitch, -0.5f, 48000, [] (auto& p) { return inside (p).pluck.state.basePitch; }, -1 },
        { "note detune 0.05 is a semitone", Role::Osc2NoteDetune, 0.05f, 48000, [] (auto& p) { return inside (p).pluck.state.detune; }, semitone },
        { "note detune 0.04 is none", Role::Osc2NoteDetune, 0.04f, 48000, [] (auto& p) { return inside (p).pluck.state.detune; }, 0 },
        { "note detune -1 is an octave down", Role::Osc2NoteDetune, -1.0f, 48000, [] (auto& p) { return inside (p).pluck.state.detune; }, -1 },
        { "envelope delay 200 ms at 44.1 kHz", Role::Osc2EnvelopeDelay, 200, 44100, [] (auto& p) { return inside (p).pluck.state.envDelay; }, 8820 },
        { "envelope delay 0.02 ms truncates to 0", Role::Osc2EnvelopeDelay, 0.02f, 44100, [] (auto& p) { return inside (p).pluck.state.envDelay; }, 0 },
        { "Tavo octave item 0 is -2", Role::Osc1Octave, 0, 48000, [] (auto& p) { return inside (p).tavo.state.octave; }, -2 },
        { "Tavo octave item 4 is +2", Role::Osc1Octave, 4, 48000, [] (auto& p) { return inside (p).tavo.state.octave; }, 2 },
        { "mono/poly at 5.0 plays poly", Role::Osc1MonoPoly, 5.0f, 48000, [] (auto& p) { return inside (p).tavo.settings.mono; }, 0 },
        { "mono/poly below 5.0 plays mono", Role::Osc1MonoPoly, 4.99f, 48000, [] (auto& p) { return inside (p).tavo.settings.mono; }, 1 },
        { "Pluck mono below 5.0", Role::Osc2Mono, 0.0f, 48000, [] (auto& p) { return inside (p).pluck.settings.mono; }, 1 },
        { "retrigger at 5.0 retriggers", Role::Osc1MonoRetrigger, 5.0f, 48000, [] (auto& p) { return inside (p).tavo.settings.retrigger; }, 1 },
        { "Pluck retrigger below 5.0 is off", Role::Osc2Retrigger, 4.9f, 48000, [] (auto& p) { return inside (p).pluck.settings.retrigger; }, 0 },
        { "pre-filter switch at 5.0 leaves it out", Role::Osc2PreFltOn, 5.0f, 48000, [] (auto& p) { return inside (p).pluck.state.preFilterOn; }, 0 },
        { "pre-filter switch below 5.0 puts it in", Role::Osc2PreFltOn, 4.0f, 48000, [] (auto& p) { return inside (p).pluck.state.preFilterOn; }, 1 },
        { "harmonics key track item 0 is normal", Role::Osc2HarmonicsKeyTrackReverse, 0, 48000, [] (auto& p) { return inside (p).pluck.state.harmonicsReverse; }, 0 },
        { "harmonics shape item 1", Role::Osc2HarmonicsKeyTrackShape, 1, 48000, [] (auto& p) { return inside (p).pluck.state.harmonicsShape; }, 1 },
        { "post-filter shape item 0", Role::Osc2PostFltTrackShape, 0, 48000, [] (auto& p) { return inside (p).pluck.state.postTrackShape; }, 0 },
        { "arpeggiator 1 octave item 3 spans 36", Role::Arpeg1Octave, 3, 48000, [] (auto& p) { return inside (p).tavo.settings.arp.octaveSpan; }, 36 },
        { "arpeggiator 2 octave item 2 spans 24", Role::Arpeg2Octave, 2, 48000, [] (auto& p) { return inside (p).pluck.settings.arp.octaveSpan; }, 24 },
        { "arpeggiator 1 latch item 1 latches", Role::Arpeg1Latch, 1, 48000, [] (auto& p) { return inside (p).tavo.settings.arp.latch; }, 1 },
        { "arpeggiator 2 direction item 4", Role::Arpeg2Direction, 4, 48000, [] (auto& p) { return inside (p).pluck.settings.arp.direction; }, 4 },
        { "arpeggiator 1 clock divide item 1 is 32", Role::Arpeg1ClockDivide, 1, 48000, [] (auto& p) { return inside (p).tavo.settings.arp.div; }, 32 },
        { "arpeggiator 2 gate switch item 1 gates", Role::Arpeg2GateOnOff, 1, 48000, [] (auto& p) { return inside (p).pluck.settings.arp.gated; }, 1 },
        { "gate position 3 below 5.0 is closed", Role::Arpeg1GatePosition3, 4.9f, 48000, [] (auto& p) { return (inside (p).tavo.settings.arp.openGates >> 2) & 1; }, 0 },
        { "gate position 16 at 5.0 is open", Role::Arpeg2GatePosition16, 5.0f, 48000, [] (auto& p) { return (inside (p).pluck.settings.arp.openGates >> 15) & 1; }, 1 },
        { "Pluck bend range 2.4 rounds to 2", Role::Osc2BendRange, 2.4f, 48000, [] (auto& p) { return inside (p).pluck.settings.bendRange; }, 2 },
        { "Tavo attack passes through", Role::Osc1Attack, 3.25f, 48000, [] (auto& p) { return inside (p).tavo.state.attack; }, 3.25 },
        { "Pluck transient amount passes through", Role::Osc2TransientsAmt, 0.03f, 48000, [] (auto& p) { return inside (p).pluck.state.transientAmt; }, 0.03 },
    };

    for (const auto& c : cases)
    {
        // Each case gets a fresh harness, so no value from an earlier case is still set.
        ProcessorHarness h (c.sampleRate);
        h.setRole (c.slot, c.value);
        // The records are written during block processing, so a zero-length block is needed before
        // the field can be read.
        h.render (0);
        // The tolerance absorbs the float-to-double widening: 0.03f read as a double differs from
        // 0.03 by about 1e-9.
        EXPECT_NEAR (c.expected, c.field (h.processor), 1.0e-6) << c.what;
    }
}

// The note detune snaps to whole semitones and the fine detune is added unchanged: 0.05 gives
// 1/12, and adding 0.05 gives about 0.1333.
TEST (DuloProcessorStates, FineDetuneAddsToTheSemitones)
{
    ProcessorHarness h;
    h.setRole (Role::Osc2NoteDetune, 0.05f);
    h.setRole (Role::Osc2FineDetune, 0.05f);
    h.render (0);
    EXPECT_NEAR (semitone + 0.05, inside (h.processor).pluck.state.detune, 1.0e-6);
}

// The values and records are kept between blocks while nothing they come
// from changes; a change of any parameter or of the rate between blocks
// must reach the block's values, and the records as a conversion from
// scratch would.
TEST (DuloProcessorStates, RecordsFollowEveryChangeBetweenBlocks)
{
    ProcessorHarness h;
    // A held note keeps a voice sounding, so every change below reaches a playing engine and not
    // an idle one.
    h.render (64, { { 0, juce::MidiMessage::noteOn (1, 60, 0.8f) } });
    for (int slot = 0; slot < Role::count; ++slot)
    {
        // Slots and parameter indices differ; ids() maps a role slot to its parameter.
        const int param = ids()[slot];
        // otherValue guarantees the value really moves, so a record that failed to follow the
        // change would show up.
        h.setRole (slot, otherValue (h.processor, param));
        h.render (64);
        // The role value seen by the block must equal the stored parameter exactly, with no lag of
        // one block.
        EXPECT_EQ (inside (h.processor).rawValues[(size_t) param]->load(), inside (h.processor).roleValues[(size_t) slot])
            << paramDefs[(size_t) param].name << " reaches the block";
        // The kept records are copied before convertedAfresh, because that call clears statesRate
        // and converts again.
        const auto kept = records (h.processor);
        // The comparison is exact: updating between blocks must give exactly the bits a full
        // conversion gives.
        EXPECT_EQ (convertedAfresh (h), kept) << paramDefs[(size_t) param].name;
    }

    // This changes only the rate, without calling prepareToPlay, so the next block alone has to
    // notice it.
    h.processor.setRateAndBufferSizeDetails (44100.0, 512);
    h.render (64);
    const auto kept = records (h.processor);
    // kept[0] is the Tavo sample rate, which is the first entry in records().
    EXPECT_EQ (44100.0, kept[0]);
    EXPECT_EQ (convertedAfresh (h), kept) << "a new rate";
}

// The expected sizes follow from the rate in the table. The echo line is 2.2 s plus 4 samples
// (44100 × 2.2 + 4 = 97024). The chorus line is 0.2 s plus 4 (8824), and the string line is 4 more
// than that (8828). The grain is 0.06 s (2646) at the higher rates but 64 at 1000 Hz. The grain
// line is twice the grain plus 4 (5296).
TEST (DuloProcessorPrepare, SizesEveryLineForTheSampleRate)
{
    const struct
    {
        double sampleRate;
        size_t stringLine, grain, grainLine, echoLine, chorusLine;
    } cases[] = {
        { 44100.0, 8828, 2646, 5296, 97024, 8824 },
        { 48000.0, 9608, 2880, 5764, 105604, 9604 },
        { 96000.0, 19208, 5760, 11524, 211204, 19204 },
        { 1000.0, 208, 64, 132, 2204, 204 },
    };
    for (const auto& c : cases)
    {
        // Constructing the harness prepares the processor at the case's rate, so the sizes can be
        // read without rendering.
        ProcessorHarness h (c.sampleRate);
        auto& p = h.processor;
        // One Pluck voice and one element of each lattice stand in for the rest.
        EXPECT_EQ (c.stringLine, inside (p).pluck.part.voices[5].stringLine.size()) << c.sampleRate;
        EXPECT_EQ ((int) c.grain, inside (p).ensemble.latticeB[5].grainLength) << c.sampleRate;
        EXPECT_EQ (c.grainLine, (size_t) inside (p).ensemble.latticeA[0].lineSize()) << c.sampleRate;
        EXPECT_EQ (c.echoLine, inside (p).echo.line.size()) << c.sampleRate;
        EXPECT_EQ (c.chorusLine, inside (p).chorus.line.size()) << c.sampleRate;
    }
}

TEST (DuloProcessorPrepare, ScratchBuffersOnlyGrow)
{
    // Prepared for blocks of 16, the Tavo bus is expected to hold 32 samples.
    ProcessorHarness h (48000.0, 16);
    auto& p = h.processor;
    EXPECT_EQ (32, inside (p).tavoBus.getNumSamples());
    // A 64-sample block grows every scratch buffer to 64.
    h.render (64);
    for (const auto* buffer : { &inside (p).tavoBus, &inside (p).pluckBus, &inside (p).fxScratch, &inside (p).modBuffers })
        EXPECT_EQ (64, buffer->getNumSamples());
    EXPECT_EQ (4, inside (p).fxScratch.getNumChannels());
    EXPECT_EQ (12, inside (p).modBuffers.getNumChannels());
    // Preparing again for 16 leaves the buffers at 64: they only ever grow.
    p.prepareToPlay (48000.0, 16);
    EXPECT_EQ (64, inside (p).tavoBus.getNumSamples());
}

TEST (DuloProcessorPrepare, SilencesTheEnginesAndKeepsTheModulationAndBendRunning)
{
    ProcessorHarness h;
    auto& p = h.processor;
    // Latching arpeggiator 1 keeps its notes after the note-ons, so the restart has something to
    // clear; the chorus is switched on so that its phase moves.
    h.setRole (Role::Arpeg1Latch, 1);
    h.setRole (Role::Osc2ChorusOn, 10.0f);
    // The pitch wheel at its top value, at sample 10, moves the bend away from zero within the
    // block.
    h.render (512, { { 0, juce::MidiMessage::noteOn (1, 60, 0.8f) },
                     { 0, juce::MidiMessage::noteOn (1, 64, 0.8f) },
                     { 10, juce::MidiMessage::pitchWheel (1, 16383) } });
    // These asserts make sure there is sound and arpeggiator state to clear before the restart.
    ASSERT_TRUE (inside (p).tavo.part.voices[0].active);
    ASSERT_FALSE (inside (p).tavo.arp.notes.empty());

    float phases[10];
    // The ten modulation phases are copied so they can be compared after prepareToPlay.
    std::copy (std::begin (inside (p).modPhases), std::end (inside (p).modPhases), phases);
    const float bend = inside (p).tavo.state.bend, chorusPhase = inside (p).chorus.phase1;
    // A nonzero bend keeps the equality check below meaningful, because a reset to zero would then
    // fail it.
    ASSERT_NE (0.0f, bend);

    // Preparing at a different rate also resizes every line, as the sizing test shows.
    p.prepareToPlay (44100.0, 512);
    for (const auto& v : inside (p).tavo.part.voices)
        EXPECT_FALSE (v.active);
    for (const auto& v : inside (p).pluck.part.voices)
        EXPECT_FALSE (v.active);
    for (const auto* arp : { &inside (p).tavo.arp, &inside (p).pluck.arp })
    {
        EXPECT_TRUE (arp->held.empty());
        EXPECT_TRUE (arp->notes.empty());
        // lastStep -1 means the arpeggiator starts over from no step.
        EXPECT_EQ (-1, arp->lastStep);
    }
    // The modulation phases, the bend and the chorus phase carry over unchanged, so modulation
    // keeps running through a restart.
    EXPECT_TRUE (std::equal (std::begin (phases), std::end (phases), std::begin (inside (p).modPhases)));
    EXPECT_EQ (bend, inside (p).tavo.state.bend);
    EXPECT_EQ (chorusPhase, inside (p).chorus.phase1);
    // The resized echo, chorus and string lines must hold only zeros, so no old audio plays out of
    // them.
    for (const auto* line : { &inside (p).echo.line, &inside (p).chorus.line, &inside (p).pluck.part.voices[0].stringLine })
        EXPECT_TRUE (std::all_of (line->begin(), line->end(), [] (float x) { return x == 0.0f; }));
}
