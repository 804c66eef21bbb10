/*
 * Tests the panel's ArtControl widget against a live DuloProcessor, one control per test built
 * from a layout Row, with every host notification recorded in order by a HostLog listener. Each
 * test sets parameters the way a host would, which also clears the log, then drives the control
 * with synthetic mouse, double-click and wheel events. It then checks the exact begin/change/end
 * sequence the host receives against sequences built by gesture(). Painting checks render the
 * control offscreen and compare either whole images or the bounding box of painted pixels from
 * EditorMouse.
 */
#include "EditorMouse.h"
#include "Params.h"
#include "ParamsChoices.h"
#include "ParamsRoles.h"
#include "PluginEditorArt.h"
#include "PluginEditorControl.h"
#include "PluginProcessor.h"
#include "ProcessorProbe.h"
#include "engine/WaveBank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

using Dulo::kindName;
using Dulo::require;
using Kind = Dulo::ControlKind;

namespace
{
// A control as the panel builds it: kind, parameter name (none for the
// keyboard picture), the button's value or the range's upper parameter,
// and the panel rectangle of its layout row.
struct Row
{
    Kind kind;
    const char* param;
    // For a button this is the choice value it selects; every other row uses -1, and make()
    // replaces it with the upper parameter's index when upper is set.
    int arg;
    juce::Rectangle<int> bounds;
    // Set only for range rows; its presence is what makes make() bind a second parameter.
    const char* upper = nullptr;
};

const Row volumeKnob { Kind::knob, "Osc1Volume", -1, { 444, 56, 40, 52 } };
const Row panKnob { Kind::knob, "Osc1Pan", -1, { 12, 424, 40, 52 } }; // inverted
const Row hipassKnob { Kind::knob40, "Osc1Hipass", -1, { 616, 27, 40, 40 } };
const Row attackBar { Kind::bar, "Osc1Attack", -1, { 220, 24, 24, 76 } };
const Row retriggerToggle { Kind::toggle, "Osc1MonoRetrigger", -1, { 572, 68, 16, 27 } };
const Row monoPolyToggle { Kind::toggle, "Osc1MonoPoly", -1, { 510, 69, 16, 27 } }; // inverted
const Row octaveList { Kind::list, "Osc1Octave", -1, { 16, 40, 46, 31 } };
const Row directionList { Kind::list, "Arpeg1Direction", -1, { 100, 528, 110, 31 } };
const Row latchList { Kind::list, "Arpeg1Latch", -1, { 269, 528, 56, 31 } };
const Row waveDisplay { Kind::waveDisplay, "Osc1WaveType", -1, { 18, 65, 36, 28 } };
// The only row without a parameter, so make() passes -1 and the control gets no attachment or
// tooltip.
const Row keyboard { Kind::keys, nullptr, -1, { 37, 562, 616, 80 } };
const Row tavoRange { Kind::range, "Osc1LowerRange", -1, { 43, 554, 601, 23 }, "Osc1UpperRange" };
const Row pluckRange { Kind::range, "Osc2LowerRange", -1, { 43, 613, 601, 22 }, "Osc2UpperRange" };

// Buttons in a row sit 32 pixels apart, so value 3 lands at x 159. The Pluck buttons stack 16
// pixels apart vertically instead.
Row waveButton (int value) { return { Kind::button, "Osc1WaveType", value, { 63 + 32 * value, 103, 30, 15 } }; }
Row pluckWaveButton (int value) { return { Kind::button, "Osc2WaveType", value, { 73, 252 + 16 * value, 30, 15 } }; }

// What a host hears from the processor, in order: gesture starts and ends
// and the normalised values sent.
struct HostEvent
{
    enum Type
    {
        begin,
        change,
        end
    };

    Type type;
    int index;
    // Begin and end events leave this at 0, and gesture() builds them the same way, so
    // expectEvents can compare values for every event kind.
    float value = 0.0f;
};

// Registers itself on construction and unregisters on destruction, so it must not outlive the
// processor it listens to. audioProcessorChanged is overridden as empty so only parameter traffic
// reaches the log.
struct HostLog : juce::AudioProcessorListener
{
    explicit HostLog (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostLog() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float v) override
    {
        events.push_back ({ HostEvent::change, index, v });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ HostEvent::begin, index });
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ HostEvent::end, index });
    }

    juce::AudioProcessor& processor;
    std::vector<HostEvent> events;
};

// The events of one gesture on a parameter that sends these normalised values.
std::vector<HostEvent> gesture (int index, const std::vector<float>& values)
{
    // One host gesture is a begin, one change per sent value, then an end, all on the same index.
    // An empty values list gives a begin immediately followed by an end.
    std::vector<HostEvent> result { { HostEvent::begin, index } };
    for (const float v : values)
        result.push_back ({ HostEvent::change, index, v });
    result.push_back ({ HostEvent::end, index });
    return result;
}

void expectEvents (const std::vector<HostEvent>& expected, const std::vector<HostEvent>& actual, const char* what)
{
    // ASSERT rather than EXPECT, so a length mismatch returns from this helper before the loop
    // indexes past the shorter vector.
    ASSERT_EQ (expected.size(), actual.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (expected[i].type, actual[i].type) << what << ", event " << i;
        EXPECT_EQ (expected[i].index, actual[i].index) << what << ", event " << i;
        // Values are normalised floats that pass through parameter conversion, so they are
        // compared within 1e-5 rather than exactly.
        EXPECT_NEAR (expected[i].value, actual[i].value, 1.0e-5f) << what << ", event " << i;
    }
}

using EditorMouse::leftButton;
using EditorMouse::paintedArea;
using EditorMouse::render;

// Left button plus Shift, the modifier state the drag tests use for fine adjustment.
const auto leftWithShift =
    juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

juce::MouseEvent mouseAt (ArtControl& c, juce::Point<float> at, juce::Point<float> pressedAt,
                          juce::ModifierKeys mods = leftButton)
{
    return EditorMouse::at (c, at, pressedAt, mods);
}

juce::MouseEvent clickAt (ArtControl& c, juce::Point<float> at) { return mouseAt (c, at, at); }

// Only deltaY is set; X delta and the reversed, smooth and inertial flags are all zero or false.
juce::MouseWheelDetails wheelBy (float deltaY) { return { 0.0f, deltaY, false, false, false }; }

bool sameImages (const juce::Image& a, const juce::Image& b)
{
    // Differing sizes fail at once. Otherwise every pixel must match exactly, with no tolerance.
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

class ArtControlTest : public ::testing::Test
{
protected:
    std::unique_ptr<ArtControl> make (const Row& row)
    {
        // Looks up the index of the named parameter, or uses -1 for the parameterless keyboard
        // row.
        const int param = row.param == nullptr ? -1 : require (row.param);
        // For range rows the fourth constructor argument carries the upper parameter's index
        // rather than a button value.
        const int arg = row.upper == nullptr ? row.arg : require (row.upper);
        return std::make_unique<ArtControl> (processor, row.kind, param, arg, row.bounds);
    }

    juce::RangedAudioParameter& parameter (const char* name)
    {
        // Resolves the name to an index, then that index to a parameter id in paramDefs, then
        // fetches the live parameter from the processor's apvts.
        return *inside (processor).apvts.getParameter (Dulo::paramDefs[(size_t) require (name)].id);
    }

    // Set as a host sets them; the log then starts empty.
    void setNormalised (const char* name, float value)
    {
        parameter (name).setValueNotifyingHost (value);
        // setValueNotifyingHost itself logs a change event, so the log is cleared here. After
        // this, each test sees only the events the control caused.
        host.events.clear();
    }

    // Converts a plain value into the parameter's 0-to-1 range first, so setPlain ("Osc1WaveType",
    // 2) stores whatever normalised value that choice maps to.
    void setPlain (const char* name, float value) { setNormalised (name, parameter (name).convertTo0to1 (value)); }

    // Declared before host so that it is constructed first and destroyed last; HostLog's
    // destructor still needs the processor to remove itself.
    DuloProcessor processor;
    HostLog host { processor };
};
} // namespace

// Strip kinds (knob, knob40, bar, toggle, button) load a filmstrip image and record frame count,
// frame size and the offset of the frame within their row rectangle. All other kinds have no
// strip, one frame and zero frame size.
TEST_F (ArtControlTest, ConstructionBindsParametersAndStrips)
{
    struct Case
    {
        Row row;
        const char* resource;
        int frames, frameWidth, frameHeight;
        juce::Point<int> offset;
    };
    const Case cases[] {
        { volumeKnob, "knob_png", 61, 40, 40, { 0, 12 } },
        { hipassKnob, "knob_png", 61, 40, 40, { 0, 0 } },
        { attackBar, "bar_png", 61, 24, 64, { 0, 12 } },
        { retriggerToggle, "toggle_png", 2, 16, 15, { 0, 12 } },
        { waveButton (3), "button_png", 2, 30, 15, { 0, 0 } },
        { directionList, nullptr, 1, 0, 0, {} },
        { tavoRange, nullptr, 1, 0, 0, {} },
        { waveDisplay, nullptr, 1, 0, 0, {} },
        { keyboard, nullptr, 1, 0, 0, {} },
    };

    for (const auto& c : cases)
    {
        const auto control = make (c.row);
        SCOPED_TRACE (kindName (c.row.kind));
        EXPECT_EQ (c.row.bounds, control->getBounds());
        EXPECT_EQ (c.frames, control->frameCount);
        // The offset is the row height minus the frame height where the row is taller: the volume
        // knob is 52 high with 40-high frames, giving 12; the bar is 76 against 64, also 12.
        EXPECT_EQ (c.offset, control->stripOffset);
        EXPECT_EQ (c.resource != nullptr, control->strip.isValid());
        EXPECT_EQ (c.frameWidth, control->frameWidth);
        EXPECT_EQ (c.frameHeight, control->frameHeight);
        EXPECT_FALSE (control->dragging);

        // Only the keyboard picture and the wave display ignore clicks; every other kind
        // intercepts them.
        const bool passive = c.row.kind == Kind::keys || c.row.kind == Kind::waveDisplay;
        bool takesClicks = false, childrenTakeClicks = true;
        control->getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
        EXPECT_EQ (! passive, takesClicks);
        // Child components never take clicks, whatever the kind.
        EXPECT_FALSE (childrenTakeClicks);

        if (c.row.param == nullptr)
        {
            EXPECT_EQ (nullptr, control->parameter);
            EXPECT_TRUE (control->attachment == nullptr);
            EXPECT_TRUE (control->getTooltip().isEmpty());
        }
        else
        {
            EXPECT_EQ (&parameter (c.row.param), control->parameter);
            EXPECT_TRUE (control->attachment != nullptr);
            EXPECT_FALSE (control->getTooltip().isEmpty());
        }

        const bool range = c.row.upper != nullptr;
        EXPECT_EQ (range ? &parameter (c.row.upper) : nullptr, control->upperParameter);
        EXPECT_EQ (range, control->upperAttachment != nullptr);
    }

    // Inversion comes from the parameter itself, not from the Row, which has no such field.
    EXPECT_TRUE (make (panKnob)->inverted);
    EXPECT_TRUE (make (monoPolyToggle)->inverted);
    EXPECT_FALSE (make (volumeKnob)->inverted);
}

TEST_F (ArtControlTest, StripFramesFollowTheShownValue)
{
    struct Case
    {
        Row row;
        float normalised;
        int frame;
    };
    const Case cases[] {
        { volumeKnob, 0.0f, 0 },
        { volumeKnob, 1.0f, 60 },
        { volumeKnob, 0.5f, 30 },
        { volumeKnob, 0.2f, 12 },
        { hipassKnob, 0.9f, 54 },
        { attackBar, 0.25f, 15 },
        { panKnob, 0.2f, 48 },
        { panKnob, 0.0f, 60 },
        { panKnob, 1.0f, 0 },
    };

    for (const auto& c : cases)
    {
        const auto control = make (c.row);
        setNormalised (c.row.param, c.normalised);
        EXPECT_EQ (c.frame, control->frameIndex()) << c.row.param << " at " << c.normalised;
    }
}

// Toggles show frame 1 when the plain value is 5 or more, and frame 0 below 5, so 4.999 is still
// off. The inverted toggle swaps the two frames.
TEST_F (ArtControlTest, TogglesSwitchAtFive)
{
    struct Case
    {
        Row row;
        float plain;
        int frame;
    };
    const Case cases[] {
        { retriggerToggle, 5.0f, 1 },
        { retriggerToggle, 4.999f, 0 },
        { retriggerToggle, 10.0f, 1 },
        { retriggerToggle, 0.0f, 0 },
        { monoPolyToggle, 5.0f, 0 },
        { monoPolyToggle, 4.999f, 1 },
        { monoPolyToggle, 10.0f, 0 },
        { monoPolyToggle, 0.0f, 1 },
    };

    for (const auto& c : cases)
    {
        const auto control = make (c.row);
        setPlain (c.row.param, c.plain);
        EXPECT_EQ (c.frame, control->frameIndex()) << c.row.param << " at " << c.plain;
    }
}

TEST_F (ArtControlTest, ExactlyTheButtonOfTheCurrentChoiceIsSelected)
{
    std::vector<std::unique_ptr<ArtControl>> tavo, pluck;
    // Eleven Tavo buttons, one per wave choice, all bound to the same parameter; each must light
    // only when the choice equals its own value.
    for (int value = 0; value < 11; ++value)
        tavo.push_back (make (waveButton (value)));
    for (int value = 0; value < 4; ++value)
        pluck.push_back (make (pluckWaveButton (value)));

    for (int choice = 0; choice < 11; ++choice)
    {
        setPlain ("Osc1WaveType", (float) choice);
        for (int value = 0; value < 11; ++value)
            EXPECT_EQ (value == choice ? 1 : 0, tavo[(size_t) value]->frameIndex()) << choice << ", " << value;
    }

    // The Pluck wave type has buttons for 0 to 3 only: 4 to 6 light none.
    for (int choice = 0; choice < 7; ++choice)
    {
        setPlain ("Osc2WaveType", (float) choice);
        for (int value = 0; value < 4; ++value)
            EXPECT_EQ (value == choice ? 1 : 0, pluck[(size_t) value]->frameIndex()) << choice << ", " << value;
    }
}

// Numeric parameters print their plain value with seven decimals. Lists and buttons print the
// current choice's label, and ranges print the two key names.
TEST_F (ArtControlTest, TooltipsNameTheValue)
{
    struct Case
    {
        Row row;
        float plain;
        float upperPlain;
        const char* tip;
    };
    const Case cases[] {
        { volumeKnob, 2.5f, 0.0f, "Osc1Volume: 2.5000000" },
        { attackBar, 0.0f, 0.0f, "Osc1Attack: 0.0000000" },
        { directionList, 3.0f, 0.0f, "Arpeg1Direction: Fwd+Back" },
        { waveButton (2), 9.0f, 0.0f, "Osc1WaveType: Cluster1" },
        { tavoRange, 5.0f, 10.0f, "Tavo keys: E4 to G9" },
        { pluckRange, 5.0f, 10.0f, "Pluck keys: E4 to G9" },
        { tavoRange, 0.0f, 2.5f, "Tavo keys: C-1 to G#1" },
        { pluckRange, 0.078125f, 9.9f, "Pluck keys: C#-1 to F#9" },
        { tavoRange, 9.921875f, 9.921875f, "Tavo keys: G9 to G9" },
    };

    for (const auto& c : cases)
    {
        setPlain (c.row.param, c.plain);
        if (c.row.upper != nullptr)
            setPlain (c.row.upper, c.upperPlain);

        // From the start, and after a change made while the control exists.
        const auto control = make (c.row);
        EXPECT_EQ (juce::String (c.tip), control->getTooltip());

        // Setting 0 and then the value back proves the tooltip follows parameter changes made
        // after construction, not just the value at creation.
        setPlain (c.row.param, 0.0f);
        setPlain (c.row.param, c.plain);
        EXPECT_EQ (juce::String (c.tip), control->getTooltip());
    }

    const auto control = make (volumeKnob);
    setPlain ("Osc1Volume", 4.0f);
    EXPECT_EQ (juce::String ("Osc1Volume: 4.0000000"), control->getTooltip());
}

TEST_F (ArtControlTest, KnobDragsFollowTheDistanceSincePress)
{
    struct Case
    {
        Row row;
        float start; // normalised
        float dy;    // pixels, positive downwards
        bool shift;
        float sent; // normalised
    };
    // A full sweep takes 150 pixels on knobs and 64 on the bar, and Shift makes both five times
    // longer (750 and 320). So 75 px up from 0 sends 0.5, and with Shift it sends 0.1. The
    // distance is rounded to whole pixels, so -74.6 also gives 0.5. Results clamp to 0..1, and the
    // inverted pan knob moves opposite: 30 px up from 0.5 sends 0.3.
    const Case cases[] {
        { volumeKnob, 0.0f, -150.0f, false, 1.0f },
        { volumeKnob, 0.0f, -75.0f, false, 0.5f },
        { volumeKnob, 0.0f, -74.6f, false, 0.5f },
        { hipassKnob, 0.2f, -30.0f, false, 0.4f },
        { attackBar, 0.0f, -64.0f, false, 1.0f },
        { attackBar, 0.0f, -32.0f, false, 0.5f },
        { volumeKnob, 0.0f, -750.0f, true, 1.0f },
        { volumeKnob, 0.0f, -75.0f, true, 0.1f },
        { attackBar, 0.0f, -320.0f, true, 1.0f },
        { attackBar, 0.5f, 32.0f, true, 0.4f },
        { volumeKnob, 0.9f, -30.0f, false, 1.0f },
        { volumeKnob, 0.1f, 30.0f, false, 0.0f },
        { panKnob, 0.5f, -30.0f, false, 0.3f },
        { panKnob, 0.5f, 75.0f, false, 1.0f },
    };

    for (const auto& c : cases)
    {
        const auto control = make (c.row);
        setNormalised (c.row.param, c.start);
        const juce::Point<float> press { 20.0f, 30.0f };

        // Press, one drag offset 3 pixels sideways and dy vertically, then release. Only the
        // vertical distance from the press point matters, so the sideways offset changes nothing.
        control->mouseDown (clickAt (*control, press));
        const auto mods = c.shift ? leftWithShift : leftButton;
        control->mouseDrag (mouseAt (*control, press.translated (3.0f, c.dy), press, mods));
        control->mouseUp (mouseAt (*control, press.translated (3.0f, c.dy), press));

        const auto what = juce::String (c.row.param) + " from " + juce::String (c.start) + " by " + juce::String (c.dy);
        expectEvents (gesture (require (c.row.param), { c.sent }), host.events, what.toRawUTF8());
        // Release must clear the dragging flag so that later drags without a press are ignored.
        EXPECT_FALSE (control->dragging);
    }
}

TEST_F (ArtControlTest, OneDragIsOneGestureAndShiftRescalesTheWholeDistance)
{
    const auto control = make (volumeKnob);
    setNormalised ("Osc1Volume", 0.3f);
    const juce::Point<float> press { 20.0f, 30.0f };

    // Start 0.3, press at y 30. Dragging to y 0 is 30 px, so +0.2, giving 0.5. Adding Shift at the
    // same spot rescales the whole 30 px to +0.04, giving 0.34. A pixel that rounds the same sends
    // nothing. Returning to the press point gives 0.3 again.
    control->mouseDown (clickAt (*control, press));
    control->mouseDrag (mouseAt (*control, { 20.0f, 0.0f }, press));
    control->mouseDrag (mouseAt (*control, { 20.0f, 0.0f }, press, leftWithShift));
    control->mouseDrag (mouseAt (*control, { 20.0f, 0.2f }, press, leftWithShift)); // rounds to the same pixel
    control->mouseDrag (mouseAt (*control, press, press));
    control->mouseUp (mouseAt (*control, press, press));

    // All three values arrive inside one begin/end pair; the duplicate from the rounded position
    // sends no change event.
    expectEvents (gesture (require ("Osc1Volume"), { 0.5f, 0.34f, 0.3f }), host.events, "drag up, Shift, back");

    // Without a press, drags and releases do nothing.
    host.events.clear();
    control->mouseDrag (mouseAt (*control, { 20.0f, 0.0f }, press));
    control->mouseUp (mouseAt (*control, { 20.0f, 0.0f }, press));
    expectEvents ({}, host.events, "drag without press");

    // A press and release in place open and close a gesture with no value.
    control->mouseDown (clickAt (*control, press));
    // The gesture opens on mouseDown and closes on mouseUp even when no value was sent in between.
    control->mouseUp (clickAt (*control, press));
    expectEvents (gesture (require ("Osc1Volume"), {}), host.events, "press in place");
}

// Only knob-like kinds (knob, knob40, bar) reset. Toggles and lists ignore double-clicks, and a
// knob already at its default sends no gesture at all.
TEST_F (ArtControlTest, DoubleClickResetsKnobKindsToTheirDefault)
{
    struct Case
    {
        Row row;
        float start;               // normalised
        std::optional<float> sent; // normalised
    };
    // The expected values are double expressions narrowed to float in the optional and then
    // compared within 1e-5.
    const Case cases[] {
        { volumeKnob, 1.0f, 1.3 / 4.0 },
        { hipassKnob, 0.0f, 4.150001 / 10.0 },
        { attackBar, 1.0f, 0.05 / 10.0 },
        { panKnob, 0.0f, 5.15 / 10.0 },
        { volumeKnob, 1.3f / 4.0f, std::nullopt }, // already at its default
        { retriggerToggle, 1.0f, std::nullopt },
        { directionList, 0.0f, std::nullopt },
    };

    for (const auto& c : cases)
    {
        const auto control = make (c.row);
        setNormalised (c.row.param, c.start);
        control->mouseDoubleClick (clickAt (*control, { 5.0f, 20.0f }));

        const auto expected = c.sent ? gesture (require (c.row.param), { *c.sent }) : std::vector<HostEvent>();
        expectEvents (expected, host.events, c.row.param);
    }
}

// Each wheel event moves exactly one sixtieth, whatever the size of deltaY. The sign picks the
// direction, and zero counts as downwards. Results clamp to 0..1, and a step that would not change
// the value sends nothing.
TEST_F (ArtControlTest, WheelMovesOneSixtiethPerEvent)
{
    constexpr float step = 1.0f / 60.0f;
    struct Case
    {
        Row row;
        float start; // normalised
        float deltaY;
        std::optional<float> sent;
    };
    const Case cases[] {
        { volumeKnob, 0.5f, 0.2f, 0.5f + step },
        { volumeKnob, 0.5f, 5.0f, 0.5f + step },
        { volumeKnob, 0.5f, -0.01f, 0.5f - step },
        { volumeKnob, 0.5f, 0.0f, 0.5f - step }, // no movement counts as down
        { attackBar, 0.99f, 1.0f, 1.0f },
        { hipassKnob, 0.005f, -1.0f, 0.0f },
        { volumeKnob, 1.0f, 1.0f, std::nullopt },
        { volumeKnob, 0.0f, 0.0f, std::nullopt },
        { panKnob, 0.5f, 1.0f, 0.5f - step },  // shown value rises
        { panKnob, 0.0f, 1.0f, std::nullopt }, // shown value already 1
        { retriggerToggle, 0.0f, 1.0f, std::nullopt },
        { directionList, 0.0f, 1.0f, std::nullopt },
    };

    for (const auto& c : cases)
    {
        const auto control = make (c.row);
        setNormalised (c.row.param, c.start);
        control->mouseWheelMove (clickAt (*control, { 5.0f, 20.0f }), wheelBy (c.deltaY));

        const auto expected = c.sent ? gesture (require (c.row.param), { *c.sent }) : std::vector<HostEvent>();
        const auto what =
            juce::String (c.row.param) + " at " + juce::String (c.start) + ", deltaY " + juce::String (c.deltaY);
        expectEvents (expected, host.events, what.toRawUTF8());
    }
}

// Toggles jump between the extremes: from 5 or more they send 0, below 5 they send 10, and the
// inverted toggle behaves identically here. Buttons send their own value unless it is already
// chosen. Lists advance one choice and wrap from the last back to 0 (Direction 6 to 0, Octave 4 to
// 0).
TEST_F (ArtControlTest, ClicksOnTogglesButtonsAndListsAreCompleteGestures)
{
    struct Case
    {
        Row row;
        float startPlain;
        std::optional<float> sentPlain;
    };
    const Case cases[] {
        { retriggerToggle, 5.0f, 0.0f },
        { retriggerToggle, 4.99f, 10.0f },
        { retriggerToggle, 10.0f, 0.0f },
        { retriggerToggle, 0.0f, 10.0f },
        { monoPolyToggle, 5.0f, 0.0f },
        { monoPolyToggle, 4.99f, 10.0f },
        { waveButton (4), 2.0f, 4.0f },
        { waveButton (4), 4.0f, std::nullopt },
        { pluckWaveButton (3), 6.0f, 3.0f },
        { pluckWaveButton (0), 0.0f, std::nullopt },
        { directionList, 2.0f, 3.0f },
        { directionList, 6.0f, 0.0f },
        { octaveList, 4.0f, 0.0f },
        { latchList, 1.0f, 0.0f },
        { latchList, 0.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        const auto control = make (c.row);
        setPlain (c.row.param, c.startPlain);
        const juce::Point<float> at { 6.0f, 20.0f };
        control->mouseDown (clickAt (*control, at));
        // The 40-pixel drag between press and release must not alter what the click sends for
        // these kinds.
        control->mouseDrag (mouseAt (*control, at.translated (0.0f, -40.0f), at));
        control->mouseUp (mouseAt (*control, at.translated (0.0f, -40.0f), at));

        std::vector<HostEvent> expected;
        if (c.sentPlain)
            expected = gesture (require (c.row.param), { parameter (c.row.param).convertTo0to1 (*c.sentPlain) });
        const auto what = juce::String (kindName (c.row.kind)) + " " + c.row.param + " at " + juce::String (c.startPlain);
        expectEvents (expected, host.events, what.toRawUTF8());
    }
}

// Menu item ids are one-based, with 0 for a dismissed menu. Id 3 selects choice 2, which is 2/6
// normalised for the seven direction choices.
TEST_F (ArtControlTest, ListMenuResultSelectsTheChosenItem)
{
    auto control = make (directionList);
    setPlain ("Arpeg1Direction", 0.0f);
    const int index = require ("Arpeg1Direction");
    const juce::Component::SafePointer<ArtControl> safe (control.get());

    ArtControl::listMenuResult (safe, 0); // dismissed
    expectEvents ({}, host.events, "dismissed");

    // A chosen item is sent as one complete begin/change/end gesture.
    ArtControl::listMenuResult (safe, 3);
    expectEvents (gesture (index, { 2.0f / 6.0f }), host.events, "item 3");

    host.events.clear();
    ArtControl::listMenuResult (safe, 3); // already chosen
    expectEvents ({}, host.events, "same item again");

    // Destroying the control nulls the SafePointer, so a late menu result must do nothing. The
    // parameter keeps the value chosen before.
    control.reset();
    ArtControl::listMenuResult (safe, 7);
    expectEvents ({}, host.events, "after the control has gone");
    EXPECT_FLOAT_EQ (2.0f / 6.0f, parameter ("Arpeg1Direction").getValue());
}

// A press moves the nearer handle straight to the pointer, with ties and coincident handles
// decided by the side the pointer is on. Dragging clamps at the other handle and at the ends. When
// lower exceeds upper ("no key"), a press at or left of the lower value first sends a separate
// gesture moving upper onto lower, then drags lower. A press to its right picks upper directly.
TEST_F (ArtControlTest, RangePressesPickTheNearerHandleWhichStopsOnTheOther)
{
    struct Case
    {
        const char* what;
        float lower, upper;          // plain values before the press
        std::vector<float> pointerX; // the press, then drags (fractions of the width)
        bool upperPicked;
        std::vector<float> sent;  // normalised values of the picked handle
        float upperJoins = -1.0f; // the upper's value sent first, -1 for none
    };
    // Pointer positions are fractions of the control width, and sent values are normalised on the
    // 0-to-10 plain scale. For example, lower 2 and upper 8 sit at 0.2 and 0.8, so dragging lower
    // to 0.95 stops at 0.8.
    const std::vector<Case> cases {
        { "lower jumps", 2.0f, 8.0f, { 0.3f }, false, { 0.3f } },
        { "upper jumps", 2.0f, 8.0f, { 0.7f }, true, { 0.7f } },
        { "lower stops on upper", 2.0f, 8.0f, { 0.3f, 0.95f, 0.6f }, false, { 0.3f, 0.8f, 0.6f } },
        { "upper stops on lower", 2.0f, 8.0f, { 0.7f, 0.05f }, true, { 0.7f, 0.2f } },
        { "beyond the right end", 2.0f, 8.0f, { 1.2f }, true, { 1.0f } },
        { "beyond the left end", 2.0f, 8.0f, { -0.1f }, false, { 0.0f } },
        { "press on the lower handle", 0.0f, 8.0f, { 0.0f, 0.1f }, false, { 0.1f } },
        { "midway: the lower", 2.0f, 8.0f, { 0.5f }, false, { 0.5f } },
        { "coincident, pointer right: the upper", 5.0f, 5.0f, { 0.8f, 0.1f }, true, { 0.8f, 0.5f } },
        { "coincident, pointer left: the lower", 5.0f, 5.0f, { 0.2f, 0.9f }, false, { 0.2f, 0.5f } },
        { "both at 0 widen", 0.0f, 0.0f, { 0.5f, 0.9f }, true, { 0.5f, 0.9f } },
        { "both at 10 widen", 10.0f, 10.0f, { 0.5f, 0.1f }, false, { 0.5f, 0.1f } },
        { "no key: the upper joins the lower", 10.0f, 0.0f, { 0.4f, 0.0f }, false, { 0.4f, 0.0f }, 1.0f },
        { "no key, pointer right: the upper", 6.0f, 3.0f, { 0.9f, 0.2f }, true, { 0.9f, 0.6f } },
        { "no key, pointer left", 6.0f, 3.0f, { 0.1f }, false, { 0.1f }, 0.6f },
        { "no key, on its marker", 10.0f, 0.0f, { 1.0f }, false, {}, 1.0f },
    };

    for (const auto& c : cases)
    {
        const auto control = make (tavoRange);
        setPlain ("Osc1LowerRange", c.lower);
        setPlain ("Osc1UpperRange", c.upper);
        const auto width = (float) control->getWidth();
        const juce::Point<float> press { c.pointerX[0] * width, 11.0f };

        control->mouseDown (clickAt (*control, press));
        for (size_t i = 1; i < c.pointerX.size(); ++i)
            control->mouseDrag (mouseAt (*control, { c.pointerX[i] * width, 30.0f }, press));
        // The release is at the origin on purpose: the release point is ignored, so it sends no
        // value and only closes the gesture.
        control->mouseUp (mouseAt (*control, { 0.0f, 0.0f }, press));

        std::vector<HostEvent> expected;
        // When the upper handle is moved onto the lower, that gesture comes before the picked
        // handle's gesture.
        if (c.upperJoins >= 0.0f)
            expected = gesture (require ("Osc1UpperRange"), { c.upperJoins });
        const auto picked = gesture (require (c.upperPicked ? "Osc1UpperRange" : "Osc1LowerRange"), c.sent);
        expected.insert (expected.end(), picked.begin(), picked.end());
        expectEvents (expected, host.events, c.what);
        EXPECT_FALSE (control->dragging) << c.what;
    }
}

// Each strip kind draws one frame scaled into a fixed destination: knobs inset to 34×34 at (3,12),
// knob40 at full size, the bar and toggles 12 pixels down. The expected image redraws that frame
// directly from the strip and is compared pixel for pixel.
TEST_F (ArtControlTest, StripKindsDrawTheirFrameAtTheirPlace)
{
    struct Case
    {
        Row row;
        float normalised;
        juce::Rectangle<int> destination;
        int frame;
    };
    const Case cases[] {
        { volumeKnob, 0.5f, { 3, 12, 34, 34 }, 30 },
        { hipassKnob, 1.0f, { 0, 0, 40, 40 }, 60 },
        { attackBar, 0.25f, { 0, 12, 24, 64 }, 15 },
        { panKnob, 0.2f, { 3, 12, 34, 34 }, 48 },
        { retriggerToggle, 1.0f, { 0, 12, 16, 15 }, 1 },
        { monoPolyToggle, 1.0f, { 0, 12, 16, 15 }, 0 },
        { waveButton (0), 0.0f, { 0, 0, 30, 15 }, 1 },
        { waveButton (1), 0.0f, { 0, 0, 30, 15 }, 0 },
    };

    for (const auto& c : cases)
    {
        const auto control = make (c.row);
        setNormalised (c.row.param, c.normalised);
        const auto strip = control->strip;
        ASSERT_TRUE (strip.isValid()) << kindName (c.row.kind);
        // The strip stacks frames vertically, so each frame's height is the image height divided
        // by the frame count.
        const int frameHeight = strip.getHeight() / control->frameCount;

        juce::Image expected (juce::Image::ARGB, control->getWidth(), control->getHeight(), true);
        {
            juce::Graphics g (expected);
            g.drawImage (strip, c.destination.getX(), c.destination.getY(), c.destination.getWidth(),
                         c.destination.getHeight(), 0, c.frame * frameHeight, strip.getWidth(), frameHeight);
        }
        EXPECT_TRUE (sameImages (expected, render (*control))) << c.row.param << " at " << c.normalised;
    }
}

// The bar is drawn between y 6 and h - 6 with a black outline and a fill of alpha 0xd9. Its x
// extent is rounded outward from the plain values scaled to 601 pixels, with a minimum width of 2,
// and it is kept inside the control.
TEST_F (ArtControlTest, RangeBarSpansItsValues)
{
    const auto control = make (tavoRange);
    const int h = control->getHeight();
    const auto expectFill = [] (juce::Colour c) {
        EXPECT_EQ (0xd9, c.getAlpha());
        EXPECT_NEAR (0xdd, c.getRed(), 2);
    };

    setPlain ("Osc1LowerRange", 0.0f);
    setPlain ("Osc1UpperRange", 10.0f);
    auto image = render (*control);
    EXPECT_EQ (juce::Rectangle<int> (0, 6, 601, h - 12), paintedArea (image));
    EXPECT_EQ (juce::Colours::black, image.getPixelAt (0, 6));
    EXPECT_EQ (juce::Colours::black, image.getPixelAt (600, h - 7));
    expectFill (image.getPixelAt (300, h / 2));

    // Equal values: 2 pixels wide at the lower value.
    setPlain ("Osc1UpperRange", 0.0f);
    image = render (*control);
    EXPECT_EQ (juce::Rectangle<int> (0, 6, 2, h - 12), paintedArea (image));

    // 2 and 6 of 10 on 601 pixels: from 120.2 to 360.6.
    setPlain ("Osc1LowerRange", 2.0f);
    setPlain ("Osc1UpperRange", 6.0f);
    image = render (*control);
    // floor(120.2) is 120 and ceil(360.6) is 361, giving a width of 241.
    EXPECT_EQ (juce::Rectangle<int> (120, 6, 241, h - 12), paintedArea (image));
    expectFill (image.getPixelAt (240, h / 2));

    // Both at the top key: the bar stays inside the control.
    setPlain ("Osc1LowerRange", 10.0f);
    setPlain ("Osc1UpperRange", 10.0f);
    image = render (*control);
    EXPECT_EQ (juce::Rectangle<int> (599, 6, 2, h - 12), paintedArea (image));

    // No key: a 4-pixel marker around the lower value, inside the control,
    // with a light rim and a faint fill.
    struct Marker
    {
        float lower, upper;
        juce::Rectangle<int> area;
    };
    // The marker spans the lower value ±2 pixels, rounded outward and clamped to the control:
    // lower 6 sits at 360.6, so 358.6 to 362.6 becomes x 358, width 5. Lower 10 shifts left to 597
    // to stay inside.
    for (const auto& m : { Marker { 10.0f, 0.0f, { 597, 6, 4, h - 12 } }, Marker { 6.0f, 3.0f, { 358, 6, 5, h - 12 } },
                           Marker { 0.02f, 0.0f, { 0, 6, 4, h - 12 } } })
    {
        setPlain ("Osc1LowerRange", m.lower);
        setPlain ("Osc1UpperRange", m.upper);
        image = render (*control);
        const auto area = paintedArea (image);
        EXPECT_EQ (m.area, area) << m.lower << " / " << m.upper;
        const auto rim = image.getPixelAt (area.getX() + 1, 6);
        EXPECT_EQ (0xff, rim.getAlpha()) << m.lower;
        EXPECT_GE (rim.getRed(), 0xc0) << m.lower;
        EXPECT_LT (image.getPixelAt (area.getCentreX(), h / 2).getAlpha(), 0x80) << m.lower;
    }
}

// Lists beside a printed box get that box's rectangle and draw only their label within it. Lists
// without one get an empty box and draw their own outlined box.
TEST_F (ArtControlTest, ListsWriteTheirLabelInAPrintedBoxOrTheirOwn)
{
    // The boxes printed beside the Tavo octave and the Pluck track lists.
    struct Case
    {
        Row row;
        juce::Rectangle<int> box;
    };
    const Case cases[] {
        { octaveList, { -1, 11, 40, 17 } },
        { { Kind::list, "Osc2HarmonicsKeyTrackReverse", -1, { 546, 284, 65, 31 } }, { 0, 7, 40, 17 } },
        { { Kind::list, "Osc2HarmonicsKeyTrackShape", -1, { 546, 300, 77, 31 } }, { 0, 7, 40, 17 } },
        { { Kind::list, "Osc2PostFltTrackShape", -1, { 547, 360, 64, 31 } }, { -1, 7, 40, 17 } },
        { directionList, {} },
        { latchList, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.box, make (c.row)->box) << c.row.param;

    // In a printed box only the label is drawn, inside the box's border.
    {
        const auto octave = make (octaveList);
        setPlain ("Osc1Octave", 0.0f);
        const auto area = paintedArea (render (*octave));
        EXPECT_FALSE (area.isEmpty());
        EXPECT_TRUE (juce::Rectangle<int> (2, 12, 34, 15).contains (area));
    }

    // An arpeggiator list's own box: 15 high from y 13, the widest label
    // plus 12 wide, with a grey outline and the label inside.
    const auto control = make (directionList);
    const auto font = DuloArt::editorFont (10.0f);
    float widest = 0.0f;
    for (const auto& label : Dulo::choices()[(size_t) require ("Arpeg1Direction")].labels)
        widest = std::max (widest, DuloArt::textWidth (font, label));
    // The box is 12 pixels wider than the widest label, rounded up, but never wider than the
    // control itself.
    const int boxWidth = std::min (12 + (int) std::ceil (widest), control->getWidth());

    setPlain ("Arpeg1Direction", 3.0f);
    const auto image = render (*control);
    EXPECT_EQ (juce::Rectangle<int> (0, 13, boxWidth, 15), paintedArea (image));
    const juce::Colour outline (0xff5a5a5a);
    // The outline is checked at opposite corners: top-left (0, 13) and bottom-right (boxWidth - 1,
    // 27).
    EXPECT_EQ (outline, image.getPixelAt (0, 13));
    EXPECT_EQ (outline, image.getPixelAt (boxWidth - 1, 27));
    EXPECT_EQ (DuloArt::boxColour, image.getPixelAt (1, 14));

    // The label is drawn: some pixel inside is the text colour's brightness.
    bool text = false;
    for (int x = 2; x < boxWidth - 2; ++x)
        for (int y = 14; y < 27; ++y)
            text = text || image.getPixelAt (x, y).getBrightness() > 0.6f;
    EXPECT_TRUE (text);
}

// The expected vertical extent is rebuilt here from the same wave data the control draws, then
// checked against the painted area with a tolerance for the mitred joints.
TEST_F (ArtControlTest, WaveDisplayDrawsOneCycleInsideItsBand)
{
    const auto control = make (waveDisplay);
    for (const int wave : { 0, 1, 5, 10 })
    {
        // 33 points from x 2 to x 34 at samples 2047 * i / 32 of level 3,
        // y = 20 - 6 * sample / peak, stroked 1 pixel wide with mitred joints.
        const float* s = Dulo::WaveBank::get().levelData (wave, 3);
        // Starting the peak at 0.001 keeps the division below finite even if a level were all
        // zeros.
        double peak = 0.001;
        for (int i = 0; i < 2048; ++i)
            peak = std::max (peak, std::abs ((double) s[i]));
        double top = 20.0, bottom = 20.0;
        for (int i = 0; i <= 32; ++i)
        {
            // Sample indices step by 2047/32 with integer division, so i = 32 reads the last
            // sample, 2047.
            const double y = 20.0 - 6.0 * s[2047 * i / 32] / peak;
            top = std::min (top, y);
            bottom = std::max (bottom, y);
        }
        // The wave must fit the 14-to-26 band; otherwise the area checks below would test nothing
        // meaningful.
        ASSERT_GE (top, 14.0);
        ASSERT_LE (bottom, 26.0);

        setPlain ("Osc1WaveType", (float) wave);
        const auto area = paintedArea (render (*control));
        EXPECT_NEAR (2.0, area.getX(), 1.0) << wave;
        EXPECT_NEAR (34.0, area.getRight(), 1.0) << wave;
        // The line passes every point; mitred corners reach at most 3 pixels further.
        EXPECT_LE (area.getY(), top) << wave;
        EXPECT_GE (area.getBottom(), bottom) << wave;
        EXPECT_GE (area.getY(), top - 3.5) << wave;
        EXPECT_LE (area.getBottom(), bottom + 3.5) << wave;
    }

    // At 4 pixels wide or less the display paints nothing at all.
    for (const int width : { 4, 3, 1 })
    {
        control->setSize (width, 28);
        EXPECT_TRUE (paintedArea (render (*control)).isEmpty()) << width;
    }
}

// The keyboard renders its picture asset unscaled and identical pixel for pixel, and every kind of
// mouse input leaves the host log empty.
TEST_F (ArtControlTest, KeysDrawThePictureAndTakeNoInput)
{
    const auto control = make (keyboard);
    const auto picture = DuloArt::asset ("keys_png");
    ASSERT_TRUE (picture.isValid());
    EXPECT_TRUE (sameImages (picture, render (*control)));

    // The events are delivered directly to the control, bypassing its refusal to intercept clicks,
    // so this checks that its own handlers do nothing.
    control->mouseDown (clickAt (*control, { 100.0f, 30.0f }));
    control->mouseDoubleClick (clickAt (*control, { 100.0f, 30.0f }));
    control->mouseWheelMove (clickAt (*control, { 100.0f, 30.0f }), wheelBy (1.0f));
    control->mouseUp (clickAt (*control, { 100.0f, 30.0f }));
    expectEvents ({}, host.events, "keys");
    EXPECT_TRUE (control->getTooltip().isEmpty());
}
