#include "ProcessorHarness.h"
#include "ProcessorProbe.h"

#include "engine/Phase.h"
#include "engine/PhaseJump.h"
#include "engine/Pitch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace Dulo;

TEST (DuloProcessorModulation, ModulationRunsOnAcrossBlocks)
{
    ProcessorHarness h;
    h.setRole (Role::Osc1Sustain, 10.0f); // a held note's voice reads the signals
    h.setRole (Role::Osc1VibAmt, 0.04f);
    h.setRole (Role::Osc1VibRate, -1.0f);
    auto& p = h.processor;
    h.render (100, { { 0, juce::MidiMessage::noteOn (1, 60, 1.0f) } });
    const float phase = inside (p).modPhases[0];
    h.render (100);
    EXPECT_NEAR (0.5f * 0.04f * std::sin (6.2831853f * phase), inside (p).tavo.state.vibrato.at (0), 1.0e-6f);

    const float movementPhase = inside (p).modPhases[4];
    p.prepareToPlay (48000.0, 512);
    EXPECT_EQ (movementPhase, inside (p).modPhases[4]) << "preparation does not restart the LFOs";
}

namespace
{
// Every modulation signal moving, the Pluck vibrato and harmonics at the
// given rates, a seeded noise, and a sustain that keeps a held note's voice
// reading them.
void everySignalMoving (ProcessorHarness& h, float pluckVibRate, float harmonicsPitch)
{
    h.setRole (Role::Osc1Sustain, 10.0f);
    h.setRole (Role::Osc1VibAmt, 0.04f);
    h.setRole (Role::Osc1VibRate, -1.0f);
    h.setRole (Role::Osc2VibAmt, 0.09f);
    h.setRole (Role::Osc2VibRate, pluckVibRate);
    h.setRole (Role::Osc2AliasAmt, 9.0f);
    h.setRole (Role::Osc2HarmonicsPitch, harmonicsPitch);
    h.setRole (Role::Osc1WaveMovement, -2.0f);
    inside (h.processor).modRandom.setSeed (987654321);
}
} // namespace

// The modulation signals do not depend on how the blocks are cut: pieces
// of odd sizes (single samples, short tails after whole groups of four)
// give, bit for bit, the signals one whole block gives, with phases that
// wrap every few samples.
TEST (DuloProcessorModulation, ModulationInPiecesOfOddSizesEqualsOneBlock)
{
    const auto configure = [] (ProcessorHarness& h) { everySignalMoving (h, -1.3f, 10.0f); };
    ProcessorHarness whole;
    ProcessorHarness pieces;
    configure (whole);
    configure (pieces);
    const std::vector<std::pair<int, juce::MidiMessage>> note { { 0, juce::MidiMessage::noteOn (1, 60, 1.0f) } };
    whole.render (256, note);
    pieces.render (256, note);

    const int numChannels = 11;
    whole.render (256);
    std::vector<std::vector<float>> joined ((size_t) numChannels);
    for (const int n : { 1, 3, 5, 37, 82, 128 })
    {
        pieces.render (n);
        for (int c = 0; c < numChannels; ++c)
        {
            const float* x = inside (pieces.processor).modBuffers.getReadPointer (c);
            joined[(size_t) c].insert (joined[(size_t) c].end(), x, x + n);
        }
    }

    for (int c = 0; c < numChannels; ++c)
    {
        const float* expected = inside (whole.processor).modBuffers.getReadPointer (c);
        ASSERT_EQ (256u, joined[(size_t) c].size());
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (expected[i], joined[(size_t) c][(size_t) i]) << "channel " << c << " sample " << i;
    }
    EXPECT_EQ (inside (whole.processor).modRandom.getSeed(), inside (pieces.processor).modRandom.getSeed());
    for (int j = 0; j < 10; ++j)
        EXPECT_EQ (inside (whole.processor).modPhases[j], inside (pieces.processor).modPhases[j]) << j;
}

// Rates changed between played blocks, one at a time and back again: every
// phase moves over each block by the increment its present rate gives, bit
// for bit as single steps would take it.
TEST (DuloProcessorModulation, PhasesStepAtTheRatesOfTheirBlock)
{
    ProcessorHarness h;
    everySignalMoving (h, -1.3f, 10.0f);
    h.render (64, { { 0, juce::MidiMessage::noteOn (1, 60, 1.0f) } });

    struct Change
    {
        int role;
        float value;
    };
    const Change changes[] = { { Role::Osc1VibRate, 2.0f }, { Role::Osc2VibRate, 0.5f }, { Role::Osc2AliasAmt, 4.0f }, { Role::Osc2HarmonicsPitch, 7.5f }, { Role::Osc1WaveMovement, 1.0f }, { Role::Osc1VibRate, -1.0f }, { Role::Osc1WaveMovement, -2.0f } };
    constexpr float movementRatio[6] = { 0.58f, 0.72f, 0.86f, 1.14f, 1.28f, 1.42f };
    for (const auto& change : changes)
    {
        SCOPED_TRACE ("role " + std::to_string (change.role) + " at " + std::to_string (change.value));
        h.setRole (change.role, change.value);
        float before[10];
        std::copy (inside (h.processor).modPhases, inside (h.processor).modPhases + 10, before);
        h.render (64);

        const auto& values = inside (h.processor).roleValues;
        const auto hzOf = [&values] (int role) { return pitchHz (values[(size_t) role]); };
        float hz[10] = { hzOf (Role::Osc1VibRate), hzOf (Role::Osc2VibRate), hzOf (Role::Osc2AliasAmt),
                         hzOf (Role::Osc2HarmonicsPitch) };
        for (int j = 0; j < 6; ++j)
            hz[4 + j] = hzOf (Role::Osc1WaveMovement) * movementRatio[j];
        for (int j = 0; j < 10; ++j)
            EXPECT_EQ (PhaseJump::advance (before[j], wrappedIncrement (hz[j] / 48000.0f), 64),
                       inside (h.processor).modPhases[j])
                << "phase " << j;
    }
}

// Blocks without voices leave the signals unwritten; a voice after them
// reads signals that continue as if every block had been written (a rate
// changed among them included): the phases bit for bit, the noise bit for
// bit after a short silence and within 1e-7 after a long one, whose early
// draws are skipped.
TEST (DuloProcessorModulation, SignalsAfterBlocksWithoutVoicesContinueAsIfWritten)
{
    const auto configure = [] (ProcessorHarness& h) { everySignalMoving (h, 3.3f, 7.0f); };
    const auto noteOn = [] (int key) { return std::vector<std::pair<int, juce::MidiMessage>> { { 0, juce::MidiMessage::noteOn (1, key, 1.0f) } }; };

    struct Case
    {
        int silentBlocks;
        float noiseTolerance;
    };
    for (const auto& c : { Case { 10, 0.0f }, Case { 400, 1.0e-7f } })
    {
        ProcessorHarness written; // a held note keeps every block's signals written
        ProcessorHarness skipped;
        configure (written);
        configure (skipped);
        written.render (256, noteOn (40));
        skipped.render (256);
        for (int b = 0; b < c.silentBlocks; ++b)
        {
            if (b == c.silentBlocks / 2)
                for (auto* h : { &written, &skipped })
                    h->setRole (Role::Osc1VibRate, -2.5f);
            written.render (256);
            skipped.render (256);
        }
        EXPECT_FALSE (inside (skipped.processor).modulationFilled);
        written.render (256);
        skipped.render (256, noteOn (60));

        for (int ch = 0; ch < 11; ++ch)
        {
            const bool noise = ch == 7 || ch == 9;
            const float* expected = inside (written.processor).modBuffers.getReadPointer (ch);
            const float* actual = inside (skipped.processor).modBuffers.getReadPointer (ch);
            for (int i = 0; i < 256; ++i)
                ASSERT_NEAR (expected[i], actual[i], noise ? c.noiseTolerance : 0.0f)
                    << c.silentBlocks << " silent blocks, channel " << ch << " sample " << i;
        }
        EXPECT_EQ (inside (written.processor).modRandom.getSeed(), inside (skipped.processor).modRandom.getSeed());
    }
}

// A preparation reads changed parameters as a block would: the blocks
// without voices after it owe their time at the rates it read, and a voice
// then reads the same signals as after a block that read the change itself.
TEST (DuloProcessorModulation, BlocksWithoutVoicesAfterAPreparationOweAtTheRatesItRead)
{
    ProcessorHarness prepared;
    ProcessorHarness played;
    for (auto* h : { &prepared, &played })
    {
        everySignalMoving (*h, 3.3f, 7.0f);
        for (int b = 0; b < 4; ++b)
            h->render (256);
        h->setRole (Role::Osc1VibRate, -2.5f);
        h->setRole (Role::Osc2AliasAmt, 3.0f);
    }
    prepared.processor.prepareToPlay (48000.0, 512);
    for (auto* h : { &prepared, &played })
    {
        for (int b = 0; b < 4; ++b)
            h->render (256);
        h->render (256, { { 0, juce::MidiMessage::noteOn (1, 60, 1.0f) } });
    }

    for (int j = 0; j < 10; ++j)
        EXPECT_EQ (inside (played.processor).modPhases[j], inside (prepared.processor).modPhases[j]) << j;
    for (int ch = 0; ch < 11; ++ch)
    {
        const float* expected = inside (played.processor).modBuffers.getReadPointer (ch);
        const float* actual = inside (prepared.processor).modBuffers.getReadPointer (ch);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (expected[i], actual[i]) << "channel " << ch << " sample " << i;
    }
}
