/*
 * Checks the processor's bank of 128 programs. It covers what construction selects and how
 * setCurrentProgram pushes a stored patch into the parameters, snapping choices and clamping
 * ranges and raising programChangePending. It also covers how program names are cleaned and cut,
 * and how currentPatch differs from captureCurrentPatch. The helpers read the processor's
 * internals through inside() and compare each stored value, converted by bankToParam, with the raw
 * parameter atom. A parameterised suite then plays a chord on every factory patch through
 * ProcessorHarness and demands finite output within ±1 and louder than -50 dBFS.
 */
#include "ParamsChoices.h"
#include "ParamsRoles.h"
#include "PluginProcessor.h"
#include "ProcessorProbe.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <vector>

using Dulo::bankToParam;
using Dulo::paramDefs;

namespace
{
// Counts the host's notifications of program changes.
struct ProgramListener : juce::AudioProcessorListener
{
    // Rises only for notifications whose details carry programChanged, so parameter and other
    // change kinds leave it alone.
    int programChanges = 0;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        programChanges += details.programChanged ? 1 : 0;
    }
};

void expectParametersHoldPatch (const DuloProcessor& p, int index)
{
    // Copies the stored patch, then checks all numParams slots; the 2e-5 tolerance absorbs the
    // round trip through normalised parameter values.
    const auto values = p.patchAt (index)->values;
    for (int j = 0; j < Dulo::numParams; ++j)
        EXPECT_NEAR (bankToParam (j, values[(size_t) j]), inside (p).rawValues[(size_t) j]->load(), 2.0e-5f)
            << "patch " << index << ", " << paramDefs[(size_t) j].name;
}
} // namespace

TEST (DuloProcessorBank, ConstructionSelectsTheFirstFactoryPatch)
{
    DuloProcessor p;
    EXPECT_EQ (128, p.getNumPrograms());
    EXPECT_EQ (juce::String ("DULO factory"), p.bankName());
    EXPECT_FALSE (p.isBankModified());
    EXPECT_EQ (128u, p.factoryTrims().size());
    EXPECT_EQ (0, p.getCurrentProgram());
    EXPECT_EQ (p.patchAt (0)->trim, inside (p).currentTrim.load());
    // Construction leaves the flag set, so the first processed block silences before it plays the
    // selected patch.
    EXPECT_TRUE (inside (p).programChangePending);
    for (const auto& patch : p.bankPatches())
        ASSERT_EQ (150u, patch.values.size()) << patch.name;
    expectParametersHoldPatch (p, 0);
}

TEST (DuloProcessorBank, SelectingAProgram)
{
    DuloProcessor p;
    p.setCurrentProgram (17);
    EXPECT_EQ (17, p.getCurrentProgram());
    EXPECT_EQ (p.patchAt (17)->trim, inside (p).currentTrim.load());
    expectParametersHoldPatch (p, 17);

    // The same index again pushes every value again and raises the flag.
    inside (p).programChangePending = false;
    // Moves parameter 0 off the patch value so that the repeated selection must really rewrite it.
    p.getParameters()[0]->setValueNotifyingHost (0.0f);
    p.setCurrentProgram (17);
    EXPECT_TRUE (inside (p).programChangePending);
    expectParametersHoldPatch (p, 17);

    // Out of range: nothing changes, the flag included.
    for (const int index : { -1, 128, 100000 })
    {
        inside (p).programChangePending = false;
        // Covers below zero, one past the last program and far beyond.
        p.setCurrentProgram (index);
        EXPECT_EQ (17, p.getCurrentProgram()) << index;
        EXPECT_FALSE (inside (p).programChangePending) << index;
    }
}

TEST (DuloProcessorBank, StoredValuesArePushedAsTheNearestChoiceOrClamped)
{
    DuloProcessor p;
    // Writes into the stored patch directly, so the next selection has to cope with bank values
    // that no parameter can hold as they are.
    auto& values = inside (p).patches.getReference (2).values;
    values[86] = 13.0f;  // Arpeg1Octave: 12 ("2") is nearest
    values[84] = 7.0f;   // Arpeg1ClockDivide: 8 and 6 tie, 8 comes first
    values[0] = 9.0f;    // Osc1PhaseWidth runs to 4
    values[149] = -9.0f; // Osc1RvbAmt runs from -5
    p.setCurrentProgram (2);
    // The raw values of choice parameters are choice indices: 13 snaps to the choice at index 1,
    // and 7 to the one at index 5.
    EXPECT_EQ (1.0f, inside (p).rawValues[86]->load());
    EXPECT_EQ (5.0f, inside (p).rawValues[84]->load());
    EXPECT_FLOAT_EQ (4.0f, inside (p).rawValues[0]->load());
    EXPECT_FLOAT_EQ (-5.0f, inside (p).rawValues[149]->load());
    EXPECT_EQ (9.0f, p.patchAt (2)->values[0]) << "the patch keeps what it stores";
}

// A host may answer each parameter change of a program selection by asking,
// from another of its threads, for the bank (here: a program name and the
// saved state); the selection must not hold the bank while it tells the
// host, or the two threads wait on each other. The answer is awaited for
// 5 s at most.
TEST (DuloProcessorBank, TheHostMayReadTheBankFromAnotherThreadWhileAProgramIsPushed)
{
    struct AskingHost : juce::AudioProcessorListener
    {
        DuloProcessor& processor;
        int answered = 0;
        int unanswered = 0;
        // Kept until the selection is over: a stuck answer finishes then.
        std::vector<std::future<juce::String>> answers;

        explicit AskingHost (DuloProcessor& p) : processor (p) {}

        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
        {
            // Once one answer has timed out, no further threads are started, so a deadlock costs
            // one 5 s wait rather than one per parameter.
            if (unanswered > 0)
                return;
            // std::launch::async runs the request on a new thread; the returned future must be
            // kept, because destroying it would block here until the request finished.
            answers.push_back (std::async (std::launch::async, [this] {
                juce::MemoryBlock state;
                processor.getStateInformation (state);
                return processor.getProgramName (3);
            }));
            // Waits at most 5 s; a ready answer counts as answered, a timeout as unanswered.
            const bool ready = answers.back().wait_for (std::chrono::seconds (5)) == std::future_status::ready;
            (ready ? answered : unanswered) += 1;
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    };

    DuloProcessor p;
    // Renamed before listening, so every answer should read back exactly this name.
    p.changeProgramName (3, "Asked");
    AskingHost host (p);
    p.addListener (&host);
    p.setCurrentProgram (17);
    // Detached before the listener goes out of scope, so the processor never calls a destroyed
    // listener.
    p.removeListener (&host);
    EXPECT_GT (host.answered, 0);
    for (auto& answer : host.answers)
        EXPECT_EQ (juce::String ("Asked"), answer.get());
    EXPECT_EQ (0, host.unanswered);
}

TEST (DuloProcessorBank, ProgramNames)
{
    DuloProcessor p;
    EXPECT_EQ (p.patchAt (0)->name, p.getProgramName (0));
    // Indices outside 0..127 give an empty name.
    EXPECT_EQ (juce::String(), p.getProgramName (-1));
    EXPECT_EQ (juce::String(), p.getProgramName (p.getNumPrograms()));

    // Forty repeats of a two-byte UTF-8 sequence: 40 characters but 80 bytes.
    const auto twoByte = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 40);
    const struct
    {
        juce::String newName;
        juce::String stored;
    } cases[] = {
        { " Warm,Pad ", "Warm Pad" },
        { "Lead,", "Lead " },
        { "Two\nLines\r\tTab", "Two Lines  Tab" },
        { juce::String::repeatedString ("abcde", 10), juce::String::repeatedString ("abcde", 8) },
        { twoByte, twoByte },
        { twoByte + "x", twoByte },
    };
    // Commas and control characters become spaces and outer spaces are trimmed. The space left by
    // "Lead," survives, so trimming runs before the replacement. Fifty characters cut to 40, and
    // the two-byte case keeps 40 characters whole, so the limit counts characters.
    for (const auto& c : cases)
    {
        // A fresh processor per case keeps the modified flag and the notification count from
        // carrying over.
        DuloProcessor q;
        ProgramListener listener;
        q.addListener (&listener);
        q.changeProgramName (3, c.newName);
        EXPECT_EQ (c.stored, q.getProgramName (3)) << c.newName;
        EXPECT_TRUE (q.isBankModified());
        // Exactly one program-change notification per rename.
        EXPECT_EQ (1, listener.programChanges) << "the host re-reads the names";
        q.removeListener (&listener);
    }

    const auto before = p.getProgramName (3);
    // Empty and all-space names are ignored and leave the bank unmodified.
    for (const juce::String ignored : { "   ", "" })
    {
        p.changeProgramName (3, ignored);
        EXPECT_EQ (before, p.getProgramName (3));
        EXPECT_FALSE (p.isBankModified());
    }
    // 128 is one past the last program, so nothing is renamed.
    p.changeProgramName (128, "Nowhere");
    EXPECT_FALSE (p.isBankModified());
}

TEST (DuloProcessorBank, CaptureWritesBankUnits)
{
    DuloProcessor p;
    p.setCurrentProgram (5);
    // Index 84 is Arpeg1ClockDivide and 0 is Osc1PhaseWidth; convertTo0to1 makes the raw values
    // exactly 1 and 3.25.
    auto* divide = dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[84]);
    divide->setValueNotifyingHost (divide->convertTo0to1 (1.0f)); // the second choice, "32"
    auto* width = dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[0]);
    width->setValueNotifyingHost (width->convertTo0to1 (3.25f));

    const auto patch = p.currentPatch();
    ASSERT_EQ (150u, patch.values.size());
    // currentPatch turns the choice index 1 back into its bank value 32.
    EXPECT_EQ (32.0f, patch.values[84]);
    EXPECT_FLOAT_EQ (3.25f, patch.values[0]);
    EXPECT_EQ (p.patchAt (5)->name, patch.name);
    EXPECT_EQ (p.patchAt (5)->trim, patch.trim);
    // currentPatch is only a snapshot; the stored slot still holds the program's values.
    EXPECT_NE (p.patchAt (5)->values, patch.values) << "only capturing stores the values";
    EXPECT_FALSE (p.isBankModified());

    // captureCurrentPatch writes the snapshot into slot 5 and marks the bank modified.
    EXPECT_EQ (patch.values, p.captureCurrentPatch().values);
    EXPECT_EQ (patch.values, p.patchAt (5)->values);
    EXPECT_TRUE (p.isBankModified());
}

TEST (DuloProcessorBank, LoadingTwiceKeepsOneBank)
{
    DuloProcessor p;
    // A second factory load must replace the bank, not append to it: still 128 patches and 128
    // trims, each matching its patch.
    inside (p).bank.restoreFactory();
    EXPECT_EQ (128, p.getNumPrograms());
    EXPECT_EQ (128u, p.factoryTrims().size());
    for (const auto& patch : p.bankPatches())
        EXPECT_EQ (patch.trim, p.factoryTrims().at (patch.name));
}

namespace
{
class FactoryPatch : public ::testing::TestWithParam<int>
{
};

// A chord inside each engine's key range, as the patch sets the ranges.
std::vector<int> chordFor (const DuloProcessor& p)
{
    std::vector<int> keys;
    const auto key = [&p] (int slot) {
        // ids() maps a role to its parameter index, and rangeKey turns the raw range value into a
        // key.
        return Dulo::rangeKey (inside (p).rawValues[(size_t) Dulo::ids()[slot]]->load());
    };
    // Each engine whose lower key does not exceed its upper one gets three keys: 60 clamped into
    // its range, plus 4 and 7, clamped again. For example, a range of 64..70 gives 64, 68 and 70.
    // An engine with lower above upper adds none.
    for (const auto& [lower, upper] : { std::pair { key (Dulo::Role::Osc1LowerRange), key (Dulo::Role::Osc1UpperRange) },
                                        { key (Dulo::Role::Osc2LowerRange), key (Dulo::Role::Osc2UpperRange) } })
        if (lower <= upper)
            for (const int offset : { 0, 4, 7 })
                keys.push_back (juce::jlimit (lower, upper, juce::jlimit (lower, upper, 60) + offset));
    return keys;
}
} // namespace

TEST_P (FactoryPatch, PlaysAudiblyAndBounded)
{
    ProcessorHarness h;
    auto& p = h.processor;
    p.setCurrentProgram (GetParam());
    SCOPED_TRACE (p.getProgramName (GetParam()).toStdString());

    std::vector<std::pair<int, juce::MidiMessage>> chord;
    for (const int key : chordFor (p))
        chord.push_back ({ 0, juce::MidiMessage::noteOn (1, key, 0.8f) });
    ASSERT_FALSE (chord.empty()) << "at least one engine has keys";

    double power = 0.0;
    int samples = 0;
    for (int b = 0; b < 150; ++b)
    {
        // Only the first block carries the chord; the later blocks let it ring and decay.
        const auto out = h.render (512, b == 0 ? chord : std::vector<std::pair<int, juce::MidiMessage>> {});
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                const float x = out.getSample (ch, i);
                ASSERT_TRUE (std::isfinite (x));
                ASSERT_LE (std::abs (x), 1.0f);
                power += (double) x * x;
                ++samples;
            }
    }
    // Mean square over both channels in dB; the 1e-30 keeps log10 finite on silence, giving -300.
    EXPECT_GT (10.0 * std::log10 (power / samples + 1.0e-30), -50.0) << "RMS level in dBFS";
}

// Range excludes its end, so programs 0 to 127 each run once.
INSTANTIATE_TEST_SUITE_P (AllPatches, FactoryPatch, ::testing::Range (0, 128));
