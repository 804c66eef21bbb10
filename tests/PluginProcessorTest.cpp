/*
 * Checks the processor's host-facing surface. It compares the parameter list against the expected
 * table in order, id, name, range and choices, and checks choice defaults and that raw values
 * follow host changes. It also checks fixed answers such as name, tail and bus layout, that any
 * normalised value still gives finite, bounded output, and that a block before prepareToPlay is
 * silent. Each test makes its own DuloProcessor and reads private state through inside().
 */
#include "ParamsChoices.h"
#include "PluginProcessor.h"
#include "ProcessorProbe.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Layout = juce::AudioProcessor::BusesLayout;

// Wraps the change in a begin/end gesture, as a host's automation would.
void setFromHost (juce::AudioProcessorParameter& p, float normalised)
{
    p.beginChangeGesture();
    p.setValueNotifyingHost (normalised);
    p.endChangeGesture();
}
} // namespace

TEST (DuloProcessor, HostSeesTheParametersInTableOrder)
{
    DuloProcessor processor;
    const auto& params = processor.getParameters();
    const auto& expected = expectedParams();
    // The host must see exactly 150 parameters, each matched in turn against the expected table.
    ASSERT_EQ (150, params.size());

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& want = expected[(size_t) i];
        SCOPED_TRACE (want.name);
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (nullptr, p);

        EXPECT_EQ (i, p->getParameterIndex());
        EXPECT_EQ (juce::String (want.id), p->getParameterID());
        EXPECT_EQ (juce::String (want.name), p->getName (100));
        EXPECT_EQ (1, p->getVersionHint());
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        // The raw value at index i must be the same atomic the tree gives out for that id, so
        // indices and ids agree.
        ASSERT_EQ (inside (processor).apvts.getRawParameterValue (want.id), inside (processor).rawValues[(size_t) i]);

        // An empty choice text marks a float parameter, whose range must be linear and continuous
        // (interval 0, skew 1). The default's tolerance scales with the span.
        if (want.choiceText.empty())
        {
            ASSERT_NE (nullptr, dynamic_cast<juce::AudioParameterFloat*> (p));
            const auto& range = p->getNormalisableRange();
            EXPECT_EQ (want.min, range.start);
            EXPECT_EQ (want.max, range.end);
            EXPECT_EQ (0.0f, range.interval);
            EXPECT_EQ (1.0f, range.skew);
            EXPECT_NEAR (want.defaultValue, range.convertFrom0to1 (p->getDefaultValue()), 1.0e-5f * (want.max - want.min));
        }
        else
        {
            auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p);
            ASSERT_NE (nullptr, choice);
            EXPECT_EQ (Dulo::choices()[(size_t) i].labels, choice->choices);
        }
    }
}

TEST (DuloProcessor, ChoiceDefaultsAreTheSpecifiedItems)
{
    // Each case is a parameter index, the item its default should select, and that item's label.
    const struct
    {
        int param;
        int item;
        const char* label;
    } cases[] = {
        { 25, 1, "Inv" },
        { 57, 2, "Inv" },
        { 64, 0, "OFF" },
        { 70, 3, "Soft Ramp" },
        { 72, 2, "Inv.Exp" },
        { 74, 0, "Sine" },
        { 76, 2, "Inv.Exp" },
        { 84, 5, "8" },
        { 85, 6, "Back+Fwd:2" },
        { 86, 1, "2" },
        { 102, 1, "Gate" },
        { 109, 2, "Inv" },
        { 128, 2, "0" },
        { 143, 3, "16" },
        { 144, 6, "Back+Fwd:2" },
        { 145, 0, "1" },
        { 146, 0, "OFF" },
        { 147, 1, "Gate" },
    };

    DuloProcessor processor;
    for (const auto& c : cases)
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.getParameters()[c.param]);
        ASSERT_NE (nullptr, choice) << c.param;
        // getDefaultValue is called through the base-class interface and returns a normalised
        // value in 0..1.
        const auto normalisedDefault = static_cast<juce::AudioProcessorParameter*> (choice)->getDefaultValue();
        // Converted back to an item index and rounded, since the normalised default of a choice
        // need not map exactly onto an integer.
        const auto defaultItem = juce::roundToInt (choice->convertFrom0to1 (normalisedDefault));
        EXPECT_EQ (c.item, defaultItem) << choice->name;
        EXPECT_EQ (juce::String (c.label), choice->choices[defaultItem]) << choice->name;
        // The raw value of a choice holds the item index as a float.
        EXPECT_EQ ((float) c.item, inside (processor).rawValues[(size_t) c.param]->load()) << choice->name;
    }
}

TEST (DuloProcessor, RawValuesFollowTheHost)
{
    DuloProcessor processor;
    auto& params = processor.getParameters();

    // Normalised 1 selects the last item, index 10, so this parameter has 11 items.
    setFromHost (*params[84], 1.0f); // Arpeg1ClockDivide, last item
    EXPECT_EQ (10.0f, inside (processor).rawValues[84]->load());

    setFromHost (*params[0], 1.0f); // Osc1PhaseWidth, 0.1 to 4
    EXPECT_FLOAT_EQ (4.0f, inside (processor).rawValues[0]->load());

    setFromHost (*params[149], 0.0f); // Osc1RvbAmt, -5 to 5
    EXPECT_FLOAT_EQ (-5.0f, inside (processor).rawValues[149]->load());
}

TEST (DuloProcessor, FixedAnswers)
{
    DuloProcessor processor;
    EXPECT_EQ (juce::String ("DULO"), processor.getName());
    // The reported tail is 8 seconds.
    EXPECT_EQ (8.0, processor.getTailLengthSeconds());
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (128, processor.getNumPrograms());
    EXPECT_EQ (0, processor.getCurrentProgram());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());

    // No input bus and a single output bus, which must be enabled and stereo.
    EXPECT_EQ (0, processor.getBusCount (true));
    ASSERT_EQ (1, processor.getBusCount (false));
    const auto* out = processor.getBus (false, 0);
    EXPECT_EQ (juce::String ("Output"), out->getName());
    EXPECT_TRUE (out->isEnabled());
    EXPECT_EQ (juce::AudioChannelSet::stereo(), out->getCurrentLayout());

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    EXPECT_NE (nullptr, editor);
}

TEST (DuloProcessor, AcceptsOnlyAStereoOutput)
{
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto mono = juce::AudioChannelSet::mono();
    const auto disabled = juce::AudioChannelSet::disabled();
    const struct
    {
        const char* what;
        juce::Array<juce::AudioChannelSet> inputs, outputs;
        bool accepted;
    } cases[] = {
        { "stereo out", {}, { stereo }, true },
        { "stereo out with a stereo input", { stereo }, { stereo }, true },
        { "stereo out with a mono input", { mono }, { stereo }, true },
        { "mono out", {}, { mono }, false },
        { "5.1 out", {}, { juce::AudioChannelSet::create5point1() }, false },
        { "disabled out", {}, { disabled }, false },
        { "no output bus", { stereo }, {}, false },
    };

    DuloProcessor processor;
    for (const auto& c : cases)
    {
        // Inputs do not decide the result; only a single stereo output bus is accepted.
        Layout layout;
        layout.inputBuses = c.inputs;
        layout.outputBuses = c.outputs;
        EXPECT_EQ (c.accepted, processor.isBusesLayoutSupported (layout)) << c.what;
    }
}

TEST (DuloProcessor, AnyValueTheHostSendsPlaysFiniteAndBounded)
{
    DuloProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    // NaN, both infinities, values outside 0..1 and one in range; every parameter gets the same
    // value at once.
    const float hostValues[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), -1.0f, 2.0f, 0.5f };
    for (const float v : hostValues)
    {
        for (auto* p : processor.getParameters())
            p->setValueNotifyingHost (v);

        for (int block = 0; block < 4; ++block)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            // Every sample starts at 0.7, so the bounds check also covers whatever the processor
            // leaves of content already in the buffer.
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.7f, 512);
            juce::MidiBuffer midi;
            // A new key each block at sample 10, so voices start under every setting.
            midi.addEvent (juce::MidiMessage::noteOn (1, 60 + block, 0.8f), 10);
            processor.processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                {
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "host value " << v;
                    ASSERT_LE (std::abs (buffer.getSample (ch, i)), 1.0f) << "host value " << v;
                }
        }
    }
}

TEST (DuloProcessor, ABlockBeforeTheHostGaveARateIsSilent)
{
    DuloProcessor processor;
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    processor.processBlock (buffer, midi);
    // Without prepareToPlay the output stays at zero even with a note-on.
    EXPECT_EQ (0.0f, buffer.getMagnitude (0, 64));
    // The incoming MIDI buffer is empty after the call.
    EXPECT_TRUE (midi.isEmpty());
}
