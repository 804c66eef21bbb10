#include "PluginEditorControl.h"

#include "Params.h"
#include "ParamsChoices.h"
#include "ParamsRoles.h"
#include "PluginEditorArt.h"
#include "PluginProcessor.h"
#include "engine/WaveBank.h"

namespace
{
using Kind = Dulo::ControlKind;

constexpr int knobSize = 34;
constexpr int rangeBarInset = 6;   // the range bar leaves this much above and below
constexpr int rangeClickSlack = 3; // a range takes presses this far beyond its bar
constexpr float rangeMarkerWidth = 4.0f;
constexpr float wheelStep = 1.0f / 60.0f;

// The film strip of a kind: resource, frame count and where a frame sits.
struct StripSpec
{
    Kind kind;
    const char* resource;
    int frames;
    juce::Point<int> offset;
};

const StripSpec stripSpecs[] {
    { Kind::knob, "knob_png", 61, { 0, 12 } },
    { Kind::knob40, "knob_png", 61, { 0, 0 } },
    { Kind::bar, "bar_png", 61, { 0, 12 } },
    { Kind::toggle, "toggle_png", 2, { 0, 12 } },
    { Kind::button, "button_png", 2, { 0, 0 } },
};

bool isKnobKind (Kind kind)
{
    return kind == Kind::knob || kind == Kind::knob40 || kind == Kind::bar;
}

// The value in the parameter's own range (a choice's index); 0 for none.
float plainValue (const juce::RangedAudioParameter* p)
{
    return p == nullptr ? 0.0f : p->convertFrom0to1 (p->getValue());
}

// The normalised value as the strip shows it: reversed when inverted.
float shownValue (const ArtControl& c)
{
    const auto v = c.parameter->getValue();
    return c.inverted ? 1.0f - v : v;
}

juce::String keyName (float value)
{
    return juce::MidiMessage::getMidiNoteName (Dulo::rangeKey (value), true, true, 4);
}

void sendComplete (const ArtControl& c, float plain)
{
    if (c.attachment != nullptr)
        c.attachment->setValueAsCompleteGesture (plain);
}

// The key value (0..10 across the width) under a point of a range bar.
float keyValueAt (const ArtControl& c, float x)
{
    return juce::jlimit (0.0f, 10.0f, x / (float) c.getWidth() * 10.0f);
}

juce::ParameterAttachment* dragAttachment (const ArtControl& c)
{
    return c.kind == Kind::range && c.draggingUpper ? c.upperAttachment.get() : c.attachment.get();
}

void paintKeys (juce::Graphics& g)
{
    static const juce::Image keys = DuloArt::asset ("keys_png");
    if (keys.isValid())
        g.drawImageAt (keys, 0, 0);
}

// The box a list shows its choice in: the printed one, or its own as wide as
// the widest label plus 12, 15 high at y 13.
juce::Rectangle<int> listBox (const ArtControl& c)
{
    if (! c.box.isEmpty())
        return c.box;

    int widest = 0;
    for (const auto& label : Dulo::choices()[(size_t) c.param].labels)
        widest = juce::jmax (widest, (int) std::ceil (DuloArt::textWidth (DuloArt::editorFont (10.0f), label)));
    return { 0, 13, juce::jmin (12 + widest, c.getWidth()), 15 };
}

// The current choice's label, in the printed box or in a box of its own.
void paintList (const ArtControl& c, juce::Graphics& g)
{
    const auto& labels = Dulo::choices()[(size_t) c.param].labels;
    const auto area = listBox (c);
    juce::Rectangle<int> textArea;

    if (! c.box.isEmpty())
    {
        textArea = { area.getX() + 3, area.getY() + 1, juce::jmax (area.getWidth() - 6, 0),
                     juce::jmax (area.getHeight() - 2, 0) };
    }
    else
    {
        g.setColour (DuloArt::boxColour);
        g.fillRect (area);
        g.setColour (juce::Colour (0xff5a5a5a));
        g.drawRect (area, 1);
        textArea = { 2, 13, juce::jmax (area.getWidth() - 4, 0), 15 };
    }

    const int index = juce::roundToInt (plainValue (c.parameter));
    const auto text = juce::isPositiveAndBelow (index, labels.size()) ? labels[index] : juce::String();

    g.setColour (DuloArt::textColour);
    g.setFont (DuloArt::editorFont (10.0f));
    g.drawFittedText (text, textArea, juce::Justification::centred, 1, 0.7f);
}

// One cycle of level 3 of the current wave scaled to its peak: n + 1 points
// from x 2 (n = width - 4), y = 20 - 6 * sample / peak.
void paintWave (const ArtControl& c, juce::Graphics& g)
{
    const int wave = c.parameter == nullptr ? 0 : juce::jlimit (0, 10, juce::roundToInt (plainValue (c.parameter)));
    const float* s = Dulo::WaveBank::get().levelData (wave, 3);

    float peak = 0.001f;
    for (int i = 0; i < Dulo::WaveBank::cycleLength; ++i)
        peak = juce::jmax (peak, std::abs (s[i]));

    const auto y = [peak] (float v) { return 20.0f - 6.0f * v / peak; };
    const int n = (int) ((float) c.getWidth() - 4.0f);

    juce::Path path;
    if (n >= 0)
    {
        path.startNewSubPath (2.0f, y (s[0]));
        for (int i = 1; i <= n; ++i)
            path.lineTo ((float) (i + 2), y (s[(2047u * (unsigned) i) / (unsigned) n]));
    }

    g.setColour (juce::Colour (0xff60ff60));
    g.strokePath (path, juce::PathStrokeType (1.0f));
}

// A bar from the lower to the upper key value (0..10 across the width), at
// least 2 pixels wide and inside the control. A range that plays no key
// (lower above upper) is a faint marker with a light rim at the lower value,
// 4 pixels wide, where a press can grab it.
void paintRange (const ArtControl& c, juce::Graphics& g)
{
    const auto width = (float) c.getWidth();
    const float lower = plainValue (c.parameter);
    const float upper = plainValue (c.upperParameter);
    const bool empty = lower > upper;
    const float minWidth = empty ? rangeMarkerWidth : 2.0f;
    const float start = lower * width / 10.0f - (empty ? minWidth / 2.0f : 0.0f);
    const float x0 = juce::jlimit (0.0f, juce::jmax (width - minWidth, 0.0f), start);
    const float barWidth = empty ? minWidth : juce::jmax (upper * width / 10.0f - x0, minWidth);
    const auto height = (float) (c.getHeight() - 2 * rangeBarInset);
    const juce::Rectangle<float> bar { x0, (float) rangeBarInset, barWidth, height };

    g.setColour (DuloArt::rangeColour.withAlpha ((juce::uint8) (empty ? 0x60 : 0xd9)));
    g.fillRect (bar);
    g.setColour (empty ? DuloArt::rangeColour : juce::Colours::black);
    g.drawRect (bar, 1.0f);
}

// Where a strip's frame is drawn: in place, or for a "knob" scaled to 34 x 34
// and centred across.
juce::Rectangle<int> frameArea (const ArtControl& c)
{
    return c.kind == Kind::knob ? juce::Rectangle<int> ((c.getWidth() - knobSize) / 2, c.stripOffset.y, knobSize, knobSize)
                                : juce::Rectangle<int> (c.stripOffset.x, c.stripOffset.y, c.frameWidth, c.frameHeight);
}

// The selected frame straight out of the strip.
void paintFrame (const ArtControl& c, juce::Graphics& g)
{
    const auto destination = frameArea (c);
    g.drawImage (c.strip, destination.getX(), destination.getY(), destination.getWidth(), destination.getHeight(), 0,
                 c.frameIndex() * c.frameHeight, c.frameWidth, c.frameHeight);
}

// A plain click steps to the next choice, wrapping; a right- or Ctrl-click
// opens the menu of all choices with the current one ticked.
void pressList (ArtControl& c, const juce::MouseEvent& event)
{
    const auto& labels = Dulo::choices()[(size_t) c.param].labels;
    const int n = labels.size();
    if (n == 0)
        return;

    const int current = juce::roundToInt (plainValue (c.parameter));

    if (event.mods.isRightButtonDown() || event.mods.isCtrlDown())
    {
        juce::PopupMenu menu;
        for (int k = 0; k < n; ++k)
            menu.addItem (k + 1, labels[k], true, k == current);

        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&c),
                            [safe = juce::Component::SafePointer<ArtControl> (&c)] (int result) { ArtControl::listMenuResult (safe, result); });
        return;
    }

    sendComplete (c, (float) ((current + 1) % n));
}

// The nearer handle opens the drag gesture, the lower one on a tie. Where
// the handles coincide the pointer's side decides: right of them the upper
// moves, otherwise the lower. A range that plays no key counts as both
// handles at the lower value; grabbed by its lower handle, its upper one
// first joins it, so the drag opens a range from there.
void pressRange (ArtControl& c, const juce::MouseEvent& event)
{
    const float v = keyValueAt (c, event.position.x);
    const float lower = plainValue (c.parameter);
    const float upper = plainValue (c.upperParameter);

    if (lower >= upper)
    {
        c.draggingUpper = v > lower;
        if (! c.draggingUpper && lower > upper)
            c.upperAttachment->setValueAsCompleteGesture (lower);
    }
    else
    {
        c.draggingUpper = std::abs (v - upper) < std::abs (v - lower);
    }
    dragAttachment (c)->beginGesture();
    c.dragging = true;
}

// The picked handle follows the pointer but stops on the other handle.
void dragRange (const ArtControl& c, const juce::MouseEvent& event)
{
    const float v = keyValueAt (c, event.position.x);
    if (c.draggingUpper)
        c.upperAttachment->setValueAsPartOfGesture (juce::jmax (v, plainValue (c.parameter)));
    else
        c.attachment->setValueAsPartOfGesture (juce::jmin (v, plainValue (c.upperParameter)));
}

// The shown value moves by the vertical distance since the press: 150
// pixels (a bar 64) per full range, five times finer with Shift.
void dragKnob (const ArtControl& c, const juce::MouseEvent& event)
{
    const float scale = event.mods.isShiftDown() ? 0.2f : 1.0f;
    const int dy = juce::roundToInt (event.position.y - event.mouseDownPosition.y);
    const float span = c.kind == Kind::bar ? 64.0f : 150.0f;
    auto n = juce::jlimit (0.0f, 1.0f, c.dragStart - ((float) dy / span) * scale);
    if (c.inverted)
        n = 1.0f - n;
    c.attachment->setValueAsPartOfGesture (c.parameter->convertFrom0to1 (n));
}
} // namespace

ArtControl::ArtControl (DuloProcessor& p, Dulo::ControlKind kindToUse, int paramToUse, int argToUse,
                        juce::Rectangle<int> bounds)
    : kind (kindToUse), param (paramToUse), arg (argToUse), processor (&p)
{
    for (const auto& spec : stripSpecs)
    {
        if (kind == spec.kind)
        {
            strip = DuloArt::asset (spec.resource);
            frameCount = spec.frames;
            stripOffset = spec.offset;
            frameWidth = strip.getWidth();
            frameHeight = strip.getHeight() / frameCount;
        }
    }

    setBounds (bounds);

    if (kind == Kind::list)
    {
        const auto found = DuloArt::printedBox (bounds);
        if (! found.isEmpty())
            box = found.translated (-bounds.getX(), -bounds.getY());
    }

    const auto onChange = [this] (float value) { parameterChanged (value); };

    if (param >= 0)
    {
        const auto& def = Dulo::paramDefs[(size_t) param];
        inverted = def.inverted;
        parameter = processor->parameterById (def.id);
        attachment = std::make_unique<juce::ParameterAttachment> (*parameter, onChange, nullptr);
    }

    if (kind == Kind::range && arg >= 0)
    {
        upperParameter = processor->parameterById (Dulo::paramDefs[(size_t) arg].id);
        upperAttachment = std::make_unique<juce::ParameterAttachment> (*upperParameter, onChange, nullptr);
    }

    if (attachment != nullptr)
        attachment->sendInitialUpdate();

    const bool takesClicks = kind != Kind::keys && kind != Kind::waveDisplay;
    setInterceptsMouseClicks (takesClicks, false);
}

ArtControl::~ArtControl() = default;

void ArtControl::parameterChanged (float)
{
    updateTip();
    repaint();
}

// "Name: value text", or for a key range "Tavo keys: E4 to G9".
void ArtControl::updateTip()
{
    if (parameter == nullptr)
        return;

    if (kind == Kind::range && upperParameter != nullptr)
    {
        const bool tavo = param == Dulo::ids()[Dulo::Role::Osc1LowerRange];
        setTooltip (juce::String (tavo ? "Tavo keys: " : "Pluck keys: ") + keyName (plainValue (parameter)) + " to "
                    + keyName (plainValue (upperParameter)));
        return;
    }

    setTooltip (parameter->getName (64) + ": " + parameter->getCurrentValueAsText());
}

// Toggles switch at plain value 5, buttons light at their own value, the
// other strips spread the shown value over their frames.
int ArtControl::frameIndex() const
{
    if (kind == Kind::toggle)
    {
        if (parameter == nullptr)
            return inverted ? 1 : 0;
        const auto plain = plainValue (parameter);
        return (inverted ? plain < 5.0f : plain >= 5.0f) ? 1 : 0;
    }

    if (kind == Kind::button)
        return juce::roundToInt (plainValue (parameter)) == arg ? 1 : 0;

    const auto v = parameter == nullptr ? 0.0f : shownValue (*this);
    return juce::jlimit (0, frameCount - 1, juce::roundToInt (v * (float) (frameCount - 1)));
}

// The layout's rectangles overlap, so a control takes presses only where its
// picture is: a strip's frame, a list's box, a range's bar with a little
// slack above and below it across the whole width.
juce::Rectangle<int> ArtControl::pictureArea() const
{
    if (kind == Kind::list)
        return parameter != nullptr ? listBox (*this) : juce::Rectangle<int>();
    if (kind == Kind::range)
        return getLocalBounds().reduced (0, rangeBarInset - rangeClickSlack);
    if (strip.isValid())
        return frameArea (*this);
    return getLocalBounds();
}

bool ArtControl::hitTest (int x, int y)
{
    bool takesClicks = false, childrenTakeClicks = false;
    getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
    return takesClicks && pictureArea().contains (x, y);
}

void ArtControl::paint (juce::Graphics& g)
{
    if (kind == Kind::keys)
        paintKeys (g);
    else if (kind == Kind::list && parameter != nullptr)
        paintList (*this, g);
    else if (kind == Kind::waveDisplay)
        paintWave (*this, g);
    else if (kind == Kind::range && upperParameter != nullptr)
        paintRange (*this, g);
    else if (strip.isValid())
        paintFrame (*this, g);
}

void ArtControl::mouseDown (const juce::MouseEvent& event)
{
    if (parameter == nullptr)
        return;

    if (kind == Kind::list)
    {
        pressList (*this, event);
    }
    else if (kind == Kind::button)
    {
        sendComplete (*this, (float) arg);
    }
    else if (kind == Kind::toggle)
    {
        const auto& def = Dulo::paramDefs[(size_t) param];
        sendComplete (*this, plainValue (parameter) >= 5.0f ? def.min : def.max);
    }
    else if (kind == Kind::range && upperAttachment != nullptr)
    {
        pressRange (*this, event);
        mouseDrag (event);
    }
    else if (isKnobKind (kind) && attachment != nullptr)
    {
        attachment->beginGesture();
        dragging = true;
        dragStart = shownValue (*this);
    }
}

void ArtControl::mouseDrag (const juce::MouseEvent& event)
{
    if (! dragging)
        return;

    if (kind == Kind::range)
        dragRange (*this, event);
    else
        dragKnob (*this, event);
}

void ArtControl::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;

    dragAttachment (*this)->endGesture();
    dragging = false;
}

void ArtControl::mouseDoubleClick (const juce::MouseEvent&)
{
    if (isKnobKind (kind) && parameter != nullptr)
        sendComplete (*this, parameter->convertFrom0to1 (parameter->getDefaultValue()));
}

// One step of 1/60 of the shown value per event: up for a positive deltaY,
// down otherwise.
void ArtControl::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (! isKnobKind (kind) || parameter == nullptr)
        return;

    const float step = wheel.deltaY > 0.0f ? wheelStep : -wheelStep;
    auto n = juce::jlimit (0.0f, 1.0f, shownValue (*this) + step);
    if (inverted)
        n = 1.0f - n;
    sendComplete (*this, parameter->convertFrom0to1 (n));
}

void ArtControl::listMenuResult (juce::Component::SafePointer<ArtControl> control, int result)
{
    if (control != nullptr && result >= 1)
        sendComplete (*control, (float) (result - 1));
}
