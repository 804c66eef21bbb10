#include "EditorMouse.h"
#include "Params.h"
#include "ParamsChoices.h"
#include "ParamsRoles.h"
#include "PluginEditor.h"
#include "PluginEditorLayout.h"
#include "PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

using Dulo::argOf;
using Dulo::controlDefs;
using Dulo::kindName;
using Dulo::paramOf;
using Dulo::require;
using Kind = Dulo::ControlKind;

namespace
{
juce::Rectangle<int> rowBounds (int row)
{
    const auto& b = controlDefs[(size_t) row].bounds;
    return { b[0], b[1], b[2], b[3] };
}

// Equal colours, allowing the rounding of one blend in each channel.
bool nearlyEqual (juce::Colour a, juce::Colour b)
{
    const auto near = [] (juce::uint8 u, juce::uint8 v) { return std::abs ((int) u - (int) v) <= 1; };
    return near (a.getRed(), b.getRed()) && near (a.getGreen(), b.getGreen()) && near (a.getBlue(), b.getBlue())
           && near (a.getAlpha(), b.getAlpha());
}

// An editor made the way a host makes it.
struct OpenEditor
{
    DuloProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> window { processor.createEditor() };
    DuloEditor& editor = dynamic_cast<DuloEditor&> (*window);
    DuloPanel& panel = editor.panel;
};

TEST (ControlLayout, KindCountsAndPlacement)
{
    // clang-format off
    const std::map<std::string, int> expected { { "knob", 51 }, { "toggle", 38 }, { "bar", 21 },
                                                { "button", 15 }, { "list", 14 }, { "knob40", 2 },
                                                { "range", 2 }, { "waveDisplay", 1 }, { "keys", 1 } };
    // clang-format on
    std::map<std::string, int> counted;
    for (const auto& def : controlDefs)
    {
        ++counted[kindName (def.kind)];
        EXPECT_TRUE (juce::Rectangle<int> (690, 690).contains ({ def.bounds[0], def.bounds[1], def.bounds[2], def.bounds[3] }))
            << kindName (def.kind) << " of role " << def.role;
    }
    EXPECT_EQ (counted, expected);
}

// Each parameter with a role has one control, except the two wave types
// (the Tavo one a display and a button per value 0..10, the Pluck one a
// button per value 0..3); a range covers its lower and upper parameter.
// Parameters without a role have none.
TEST (ControlLayout, CoversExactlyTheRoleParameters)
{
    std::map<int, std::vector<std::string>> uses;
    std::map<int, std::vector<int>> buttonValues;
    for (const auto& def : controlDefs)
    {
        const std::string kind = kindName (def.kind);
        const int param = paramOf (def);
        const int arg = argOf (def);
        if (def.kind == Kind::keys)
        {
            EXPECT_EQ (param, -1);
            EXPECT_EQ (arg, -1);
            continue;
        }
        ASSERT_GE (param, 0);
        ASSERT_LT (param, Dulo::numParams);
        uses[param].push_back (kind);
        if (def.kind == Kind::range)
        {
            ASSERT_GE (arg, 0);
            ASSERT_LT (arg, Dulo::numParams);
            uses[arg].push_back (kind);
        }
        else if (def.kind == Kind::button)
            buttonValues[param].push_back (arg);
        else
            EXPECT_EQ (arg, -1) << kind << " of " << Dulo::paramDefs[(size_t) param].name;
    }

    const int osc1Wave = require ("Osc1WaveType");
    const int osc2Wave = require ("Osc2WaveType");
    std::set<int> roleParams;
    for (int slot = 0; slot < Dulo::Role::count; ++slot)
        roleParams.insert (Dulo::ids()[slot]);
    ASSERT_EQ (roleParams.size(), 132u);

    for (int p = 0; p < Dulo::numParams; ++p)
    {
        const auto& used = uses[p];
        const char* name = Dulo::paramDefs[(size_t) p].name;
        if (roleParams.count (p) == 0)
            EXPECT_TRUE (used.empty()) << name;
        else if (p == osc1Wave)
            EXPECT_EQ (used.size(), 12u) << name;
        else if (p == osc2Wave)
            EXPECT_EQ (used.size(), 4u) << name;
        else
            EXPECT_EQ (used.size(), 1u) << name;
    }
    EXPECT_EQ (std::count (uses[osc1Wave].begin(), uses[osc1Wave].end(), "waveDisplay"), 1);
    EXPECT_EQ (buttonValues[osc1Wave], (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }));
    EXPECT_EQ (buttonValues[osc2Wave], (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ (buttonValues.size(), 2u);
}

// Lists, buttons and the wave display show a choice parameter, a button one
// of its values; the other kinds drag or switch a continuous one, and a
// toggle (switching at 5) and a range (keys across 0..10) need it to span
// exactly 0..10.
TEST (ControlLayout, EachRowsParameterSuitsItsKind)
{
    struct Expectation
    {
        Kind kind;
        bool choice;
        bool zeroToTen;
    };
    const Expectation expectations[] = {
        { Kind::knob, false, false },
        { Kind::knob40, false, false },
        { Kind::bar, false, false },
        { Kind::toggle, false, true },
        { Kind::range, false, true },
        { Kind::list, true, false },
        { Kind::button, true, false },
        { Kind::waveDisplay, true, false },
    };
    for (const auto& def : controlDefs)
    {
        if (def.kind == Kind::keys)
            continue;
        const auto* e = std::find_if (std::begin (expectations), std::end (expectations),
                                      [&def] (const Expectation& x) { return x.kind == def.kind; });
        ASSERT_NE (e, std::end (expectations)) << kindName (def.kind);

        std::vector<int> params { paramOf (def) };
        if (def.kind == Kind::range)
            params.push_back (argOf (def));
        for (const int p : params)
        {
            const auto& param = Dulo::paramDefs[(size_t) p];
            EXPECT_EQ (Dulo::isChoice (param), e->choice) << kindName (def.kind) << " of " << param.name;
            if (e->zeroToTen)
            {
                EXPECT_EQ (param.min, 0.0f) << kindName (def.kind) << " of " << param.name;
                EXPECT_EQ (param.max, 10.0f) << kindName (def.kind) << " of " << param.name;
            }
        }
        if (def.kind == Kind::button)
        {
            EXPECT_LT (def.arg, Dulo::choices()[(size_t) paramOf (def)].labels.size())
                << "button of " << Dulo::paramDefs[(size_t) paramOf (def)].name;
        }
    }
}

TEST (ControlLayout, GateTogglesRunInGateOrder)
{
    for (int arp = 1; arp <= 2; ++arp)
        for (int step = 1; step <= 16; ++step)
        {
            const auto& def = controlDefs[(size_t) (100 + (arp - 1) * 16 + step - 1)];
            const auto name = "Arpeg" + juce::String (arp) + "GatePosition" + juce::String (step);
            EXPECT_EQ (def.kind, Kind::toggle) << name;
            EXPECT_EQ (paramOf (def), require (name)) << name;
            EXPECT_EQ (def.bounds[0], (arp == 1 ? 60 : 392) + 16 * (step - 1)) << name;
            EXPECT_EQ (def.bounds[1], 504) << name;
        }
}

TEST (ControlLayout, SampledRows)
{
    struct Row
    {
        int row;
        const char* kind;
        const char* param;
        const char* arg; // a parameter name for a range
        int value;       // the arg otherwise
        int x, y, width, height;
    };
    const Row rows[] = {
        { 0, "knob", "Osc1MonophonicPortamento", nullptr, -1, 496, 14, 40, 52 },
        { 15, "knob40", "Osc1Hipass", nullptr, -1, 616, 27, 40, 40 },
        { 16, "list", "Osc1Octave", nullptr, -1, 16, 40, 46, 31 },
        { 18, "waveDisplay", "Osc1WaveType", nullptr, -1, 18, 65, 36, 28 },
        { 22, "button", "Osc1WaveType", nullptr, 0, 63, 103, 30, 15 },
        { 32, "button", "Osc1WaveType", nullptr, 10, 383, 103, 30, 15 },
        { 43, "knob", "Osc1Rvb-Damp", nullptr, -1, 267, 136, 40, 52 },
        { 56, "bar", "Osc2EnvelopeDelay", nullptr, -1, 276, 236, 24, 76 },
        { 73, "button", "Osc2WaveType", nullptr, 3, 73, 300, 30, 15 },
        { 74, "list", "Osc2HarmonicsKeyTrackShape", nullptr, -1, 546, 300, 77, 31 },
        { 87, "knob", "Osc1Pan", nullptr, -1, 12, 424, 40, 52 },
        { 97, "knob", "Osc2ChorusDry/Wet", nullptr, -1, 530, 428, 40, 52 },
        { 99, "toggle", "Osc2ChorusOn", nullptr, -1, 585, 438, 16, 27 },
        { 133, "list", "Arpeg1Direction", nullptr, -1, 100, 528, 110, 31 },
        { 140, "list", "Arpeg2GateOnOff", nullptr, -1, 550, 528, 66, 31 },
        { 142, "range", "Osc1LowerRange", "Osc1UpperRange", 0, 43, 554, 601, 23 },
        { 143, "keys", nullptr, nullptr, -1, 37, 562, 616, 80 },
        { 144, "range", "Osc2LowerRange", "Osc2UpperRange", 0, 43, 613, 601, 22 },
    };
    for (const auto& r : rows)
    {
        const auto& def = controlDefs[(size_t) r.row];
        EXPECT_STREQ (kindName (def.kind), r.kind) << "row " << r.row;
        EXPECT_EQ (paramOf (def), r.param != nullptr ? require (r.param) : -1) << "row " << r.row;
        EXPECT_EQ (argOf (def), r.arg != nullptr ? require (r.arg) : r.value) << "row " << r.row;
        EXPECT_EQ (def.bounds[0], r.x) << "row " << r.row;
        EXPECT_EQ (def.bounds[1], r.y) << "row " << r.row;
        EXPECT_EQ (def.bounds[2], r.width) << "row " << r.row;
        EXPECT_EQ (def.bounds[3], r.height) << "row " << r.row;
    }
}

TEST (Editor, OpensSquareAtUnitScale)
{
    OpenEditor e;
    EXPECT_EQ (e.editor.getBounds(), juce::Rectangle<int> (690, 690));
    EXPECT_EQ (e.panel.getBounds(), juce::Rectangle<int> (690, 690));
    EXPECT_TRUE (e.panel.getTransform().isIdentity());
    EXPECT_TRUE (e.editor.isResizable());
    EXPECT_TRUE (e.editor.corner.isVisible());
    EXPECT_EQ (e.editor.corner.getBounds(), juce::Rectangle<int> (672, 672, 18, 18));
    EXPECT_EQ (e.editor.resizableCorner, nullptr) << "the editor's own corner resizer takes the place of JUCE's";
}

// The panel stays 690 x 690 at the origin and is scaled by width / 690.
TEST (Editor, ScalesThePanelByWidth)
{
    OpenEditor e;
    for (const int width : { 345, 1380, 517, 690 })
    {
        e.editor.setSize (width, width);
        const auto s = (float) ((double) width / 690.0);
        EXPECT_EQ (e.panel.getBounds(), juce::Rectangle<int> (690, 690)) << width;
        EXPECT_EQ (e.panel.getTransform(), juce::AffineTransform::scale (s)) << width;
    }
    e.editor.setSize (345, 345);
    EXPECT_FLOAT_EQ (e.panel.getTransform().mat00, 0.5f);
    EXPECT_EQ (e.panel.getBoundsInParent(), juce::Rectangle<int> (345, 345));
    e.editor.setSize (1380, 1380);
    EXPECT_FLOAT_EQ (e.panel.getTransform().mat11, 2.0f);
    EXPECT_EQ (e.panel.getBoundsInParent(), juce::Rectangle<int> (1380, 1380));
}

// Whatever size is asked for, the window stays square within 345..1380.
TEST (Editor, ResizeLimitsAndAspect)
{
    OpenEditor e;
    auto* constrainer = e.editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 345);
    EXPECT_EQ (constrainer->getMinimumHeight(), 345);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1380);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1380);
    EXPECT_EQ (constrainer->getFixedAspectRatio(), 1.0);

    struct Case
    {
        int width, height;
        int expected; // the resulting side, 0 when any side in range will do
    };
    // clang-format off
    const Case cases[] = { { 100, 100, 345 }, { 2000, 2000, 1380 }, { 900, 900, 900 },
                           { 800, 600, 0 },   { 500, 1200, 0 },    { 3000, 200, 0 } };
    // clang-format on
    for (const auto& c : cases)
    {
        e.editor.setBoundsConstrained ({ 0, 0, c.width, c.height });
        const auto w = e.editor.getWidth();
        EXPECT_EQ (e.editor.getHeight(), w) << c.width << " x " << c.height;
        EXPECT_GE (w, 345) << c.width << " x " << c.height;
        EXPECT_LE (w, 1380) << c.width << " x " << c.height;
        if (c.expected != 0)
        {
            EXPECT_EQ (w, c.expected);
        }
        EXPECT_EQ (e.panel.getTransform(), juce::AffineTransform::scale ((float) ((double) w / 690.0)))
            << c.width << " x " << c.height;
    }
}

TEST (Editor, PanelStartsWithItsControlsAndTheProgramName)
{
    DuloProcessor processor;
    processor.setCurrentProgram (5);
    DuloPanel panel (processor);

    ASSERT_EQ (panel.controls.size(), 145);
    for (int row = 0; row < 145; ++row)
    {
        const auto* control = panel.controls[row];
        const auto& def = controlDefs[(size_t) row];
        EXPECT_EQ (control->kind, def.kind) << row;
        EXPECT_EQ (control->param, paramOf (def)) << row;
        EXPECT_EQ (control->arg, argOf (def)) << row;
        EXPECT_EQ (control->getBounds(), rowBounds (row)) << row;
        EXPECT_EQ (control->getParentComponent(), &panel) << row;
        EXPECT_TRUE (control->isVisible()) << row;
    }
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (690, 690));
    EXPECT_EQ (panel.pressed, -1);
    EXPECT_EQ (panel.shownName, processor.getProgramName (5));
    EXPECT_EQ (panel.chooser, nullptr);
    EXPECT_EQ (panel.tooltips.getParentComponent(), &panel);
}

// Under its controls and outside the button row the panel shows the
// background's top 690 rows unscaled.
TEST (Editor, PanelPaintsTheBackgroundsTopRows)
{
    DuloProcessor processor;
    DuloPanel panel (processor);
    ASSERT_EQ (panel.background.getBounds(), juce::Rectangle<int> (690, 800));
    for (auto* control : panel.controls)
        control->setVisible (false);

    const auto shot = panel.createComponentSnapshot (panel.getLocalBounds());
    ASSERT_EQ (shot.getBounds(), juce::Rectangle<int> (690, 690));
    const auto inRow = [&panel] (int x, int y) { return std::any_of (panel.buttons.begin(), panel.buttons.end(), [x, y] (auto r) { return r.contains (x, y); }); };
    int differing = 0;
    for (int y = 0; y < 690; ++y)
        for (int x = 0; x < 690; ++x)
            if (! inRow (x, y))
                differing += nearlyEqual (shot.getPixelAt (x, y), panel.background.getPixelAt (x, y)) ? 0 : 1;
    EXPECT_EQ (differing, 0);
}

// The range bars are brought above the keyboard picture they overlap.
TEST (Editor, PanelStacksRangesAboveTheKeys)
{
    OpenEditor e;
    std::vector<int> order;
    for (auto* child : e.panel.getChildren())
        if (auto* control = dynamic_cast<ArtControl*> (child))
            order.push_back (e.panel.controls.indexOf (control));

    std::vector<int> expected;
    for (int row = 0; row <= 141; ++row)
        expected.push_back (row);
    expected.insert (expected.end(), { 143, 142, 144 });
    EXPECT_EQ (order, expected);
}

// The corner resizer scales with the panel, so at no size does it lie over a
// control or a button: a press anywhere on them, their last pixel too,
// reaches the panel, and a press on the resizer reaches the resizer.
TEST (Editor, CornerResizerLiesOverNoControl)
{
    OpenEditor e;
    e.editor.setVisible (true);
    std::vector<juce::Rectangle<int>> areas (e.panel.buttons.begin(), e.panel.buttons.end());
    for (const auto& def : controlDefs)
        areas.push_back ({ def.bounds[0], def.bounds[1], def.bounds[2], def.bounds[3] });

    for (const int width : { 345, 400, 517, 690, 1000, 1380 })
    {
        e.editor.setSize (width, width);
        const auto s = (float) width / 690.0f;
        const auto corner = e.editor.corner.getBounds().toFloat();
        EXPECT_GE (corner.getWidth(), 8.0f) << width;
        EXPECT_EQ (corner.getBottomRight(), juce::Point<float> ((float) width, (float) width)) << width;
        EXPECT_EQ (e.editor.getComponentAt (corner.getCentre()), &e.editor.corner) << width;
        for (const auto& area : areas)
        {
            const auto shown = area.toFloat() * s;
            EXPECT_FALSE (corner.intersects (shown)) << width << ": " << area.toString();
            const auto lastPixel = shown.getBottomRight() - juce::Point<float> (0.5f, 0.5f);
            EXPECT_NE (e.editor.getComponentAt (lastPixel), &e.editor.corner) << width << ": " << area.toString();
        }
    }
}

// A window point (x, y) reaches the panel at (x / s, y / s), so each control
// is found at its own place at any size; where a range bar lies over the
// keyboard picture the bar takes the click, and the picture takes none.
TEST (Editor, WindowPointsMapIntoThePanel)
{
    OpenEditor e;
    struct Probe
    {
        int x, y; // panel coordinates
        int row;  // the control found there, -1 for the panel itself
    };
    const Probe probes[] = {
        { 516, 40, 0 },
        { 636, 88, 20 },
        { 398, 110, 32 },
        { 88, 259, 61 },
        { 68, 523, 100 },
        { 629, 543, 141 },
        { 300, 565, 142 },
        { 300, 624, 144 },
        { 300, 595, -1 },
        { 36, 79, -1 },
    };
    e.editor.setVisible (true); // as a host shows it
    for (const double s : { 0.5, 1.0, 2.0 })
    {
        const int width = (int) (690.0 * s);
        e.editor.setSize (width, width);
        for (const auto& p : probes)
        {
            const juce::Point<float> inWindow { (float) (p.x * s), (float) (p.y * s) };
            const auto inPanel = e.panel.getLocalPoint (&e.editor, inWindow);
            EXPECT_NEAR (inPanel.x, (double) p.x, 1.0e-3) << s;
            EXPECT_NEAR (inPanel.y, (double) p.y, 1.0e-3) << s;

            juce::Component* expected = &e.panel;
            if (p.row >= 0)
                expected = e.panel.controls[p.row];
            EXPECT_EQ (e.editor.getComponentAt (inWindow), expected) << "scale " << s << " at " << p.x << ", " << p.y;
        }
    }
}
} // namespace

namespace
{
using ParameterSet = std::set<const juce::AudioProcessorParameter*>;

std::map<const juce::AudioProcessorParameter*, float> parameterValues (juce::AudioProcessor& p)
{
    std::map<const juce::AudioProcessorParameter*, float> values;
    for (const auto* parameter : p.getParameters())
        values[parameter] = parameter->getValue();
    return values;
}

// From every parameter at its default, presses at a panel point, dragging
// knob kinds 10 pixels towards the middle of their range, and returns the
// parameters whose values changed.
ParameterSet changedByPress (OpenEditor& e, juce::Point<float> at)
{
    for (auto* parameter : e.processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
    const auto before = parameterValues (e.processor);
    const auto* under = dynamic_cast<ArtControl*> (e.panel.getComponentAt (at));
    const bool knobKind = under != nullptr && under->parameter != nullptr
                          && (under->kind == Kind::knob || under->kind == Kind::knob40 || under->kind == Kind::bar);
    const float dy = knobKind && under->parameter->getValue() < 0.5f ? -10.0f : 10.0f;
    EditorMouse::pressAndDrag (e.panel, at, { at.translated (0.0f, dy) });

    ParameterSet changed;
    for (const auto& [parameter, value] : parameterValues (e.processor))
        if (value != before.at (parameter))
            changed.insert (parameter);
    return changed;
}

// The centre of what a control paints, in panel coordinates.
juce::Point<float> pictureCentre (ArtControl& control)
{
    const auto area = EditorMouse::paintedArea (EditorMouse::render (control));
    return (area.getCentre() + control.getPosition()).toFloat() + juce::Point<float> (0.5f, 0.5f);
}

// What a press on a control may change: nothing for the pictures that take
// no input, one handle of a range, the control's own parameter otherwise.
bool changesOnlyItself (const ArtControl& control, const ParameterSet& changed)
{
    if (control.kind == Kind::keys || control.kind == Kind::waveDisplay)
        return changed.empty();
    if (control.kind == Kind::range)
        return changed == ParameterSet { control.parameter } || changed == ParameterSet { control.upperParameter };
    return changed == ParameterSet { control.parameter };
}
} // namespace

// The layout's rectangles overlap and the later row lies above, yet a press
// at the centre of either control's picture of every overlapping pair
// changes that control and no other.
TEST (Editor, APressActsOnTheControlWhosePictureIsUnderIt)
{
    OpenEditor e;
    std::vector<std::pair<int, int>> overlapping;
    for (int a = 0; a < Dulo::numControls; ++a)
        for (int b = a + 1; b < Dulo::numControls; ++b)
            if (rowBounds (a).intersects (rowBounds (b)))
                overlapping.push_back ({ a, b });
    ASSERT_FALSE (overlapping.empty());

    for (const auto& [a, b] : overlapping)
    {
        for (const int pressed : { a, b })
        {
            auto& control = *e.panel.controls[pressed];
            const auto at = pictureCentre (control);
            const auto changed = changedByPress (e, at);
            EXPECT_TRUE (changesOnlyItself (control, changed))
                << "rows " << a << " and " << b << ": a press on row " << pressed << " at " << at.toString()
                << " changed " << changed.size() << " parameter(s)";
        }
    }
}

// Beyond the centres: every pixel a control paints finds that control under
// it, so no picture lies under another control's rectangle.
TEST (Editor, EveryPixelOfAPictureFindsItsControl)
{
    OpenEditor e;
    for (auto* control : e.panel.controls)
    {
        if (control->kind == Kind::keys || control->kind == Kind::waveDisplay)
            continue;
        const auto area = EditorMouse::paintedArea (EditorMouse::render (*control)) + control->getPosition();
        int elsewhere = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                elsewhere += e.panel.getComponentAt (juce::Point<int> (x, y)) == control ? 0 : 1;
        EXPECT_EQ (0, elsewhere) << "row " << e.panel.controls.indexOf (control) << " painted " << area.toString();
    }
}

// Presses that landed on the neighbour before: each now reaches its own row.
TEST (Editor, PressesOnTheEdgesOfPicturesReachTheirOwnControl)
{
    OpenEditor e;
    const struct
    {
        const char* what;
        juce::Point<float> at;
        int row;
    } probes[] = {
        { "centre of the Pluck MONO box, under RETRIG's rectangle", { 78.0f, 371.0f }, 84 },
        { "lower half of the HARMONICS list box, under SHAPE's", { 566.0f, 304.0f }, 71 },
        { "lower rim of the VELOCITY knob, under VOLUME's", { 464.0f, 59.0f }, 2 },
        { "bottom row of arpeggiator 1's gate 5, under DIRECTION's", { 132.0f, 529.0f }, 104 },
    };
    for (const auto& p : probes)
    {
        auto& control = *e.panel.controls[p.row];
        EXPECT_EQ (e.panel.getComponentAt (p.at), &control) << p.what;
        EXPECT_TRUE (changesOnlyItself (control, changedByPress (e, p.at))) << p.what;
    }
}

// Whatever a range holds, even one that plays no key, presses and drags on
// its strip alone bring it back to the whole keyboard.
TEST (Editor, EveryRangeComesBackToTheWholeKeyboardByMouse)
{
    const struct
    {
        const char* what;
        float lower, upper;
        std::vector<std::vector<float>> gestures; // x in panel units: a press, then drags
    } cases[] = {
        { "no key (lower 10, upper 0): grab its marker, drag to the left end", 10.0f, 0.0f, { { 642.0f, 0.0f } } },
        { "no key: a press opens it to the top, a drag brings the bottom", 10.0f, 0.0f, { { 300.0f }, { 60.0f, 0.0f } } },
        { "lower 0, upper 0: the upper follows to the right", 0.0f, 0.0f, { { 300.0f, 700.0f } } },
        { "lower 10, upper 10: the lower follows to the left", 10.0f, 10.0f, { { 300.0f, 0.0f } } },
    };
    for (const bool tavo : { true, false })
    {
        for (const auto& c : cases)
        {
            OpenEditor e;
            auto& range = *e.panel.controls[tavo ? 142 : 144];
            const auto set = [] (juce::RangedAudioParameter* p, float plain) { p->setValueNotifyingHost (p->convertTo0to1 (plain)); };
            set (range.parameter, c.lower);
            set (range.upperParameter, c.upper);

            const float y = (float) range.getBounds().getCentreY();
            for (const auto& gesture : c.gestures)
            {
                std::vector<juce::Point<float>> drags;
                for (size_t i = 1; i < gesture.size(); ++i)
                    drags.push_back ({ gesture[i], y });
                const juce::Point<float> press { gesture[0], y };
                EXPECT_EQ (EditorMouse::pressAndDrag (e.panel, press, drags), &range) << c.what;
            }
            EXPECT_EQ (0.0f, range.parameter->convertFrom0to1 (range.parameter->getValue())) << tavo << ": " << c.what;
            EXPECT_EQ (10.0f, range.upperParameter->convertFrom0to1 (range.upperParameter->getValue()))
                << tavo << ": " << c.what;
        }
    }
}
