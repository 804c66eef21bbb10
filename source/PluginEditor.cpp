/*
 * Builds the editor. The panel creates one image-drawn control per layout definition, raises the
 * range bars, copies the button rectangles and starts a 100 ms poll of the program name. The
 * editor keeps the panel at its fixed size and scales it with a transform, so the square window
 * can range from half to twice the panel size.
 */
#include "PluginEditor.h"

#include "PluginEditorArt.h"
#include "PluginEditorLayout.h"
#include "PluginProcessor.h"

#include <cmath>

namespace
{
constexpr float cornerUnits = 18.0f;

juce::Rectangle<int> rectangle (const int (&bounds)[4])
{
    return { bounds[0], bounds[1], bounds[2], bounds[3] };
}
} // namespace

DuloPanel::DuloPanel (DuloProcessor& p)
    : processor (p), tooltips (this, 600)
{
    setSize (Dulo::panelSize, Dulo::panelSize);
    background = DuloArt::asset ("background_png");

    for (const auto& def : Dulo::controlDefs)
        addAndMakeVisible (controls.add (new ArtControl (p, def.kind, Dulo::paramOf (def), Dulo::argOf (def),
                                                         rectangle (def.bounds))));

    // This runs only after every control exists, so each range control ends up in front of every
    // control that is not a range control.
    for (auto* control : controls)
        if (control->kind == Dulo::ControlKind::range)
            control->toFront (false);

    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i] = rectangle (Dulo::panelButtons[i].bounds);

    // Seeds the shown name, so the first poll repaints only if the name has changed since.
    shownName = p.getProgramName (p.getCurrentProgram());
    startTimer (100);
}

DuloPanel::~DuloPanel()
{
    stopTimer();
}

DuloEditor::DuloEditor (DuloProcessor& p)
    : AudioProcessorEditor (p), panel (p)
{
    addAndMakeVisible (panel);
    addAndMakeVisible (corner);
    sizeLimits.setSizeLimits (Dulo::panelSize / 2, Dulo::panelSize / 2, Dulo::panelSize * 2, Dulo::panelSize * 2);
    sizeLimits.setFixedAspectRatio (1.0);
    setResizable (true, false);
    setConstrainer (&sizeLimits);
    setSize (Dulo::panelSize, Dulo::panelSize);
}

DuloEditor::~DuloEditor() = default;

void DuloEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

// The panel keeps its size at the origin and is scaled by width alone; the
// corner resizer covers the panel's last 18 units each way, rounded down.
void DuloEditor::resized()
{
    const float scale = (float) getWidth() / (float) Dulo::panelSize;
    panel.setBounds (0, 0, panel.getWidth(), panel.getHeight());
    panel.setTransform (juce::AffineTransform::scale (scale));

    // Example: a 345-pixel-wide window gives a scale of 0.5, so the corner is floor(18 × 0.5) = 9
    // pixels square.
    const int cornerSize = (int) std::floor (cornerUnits * scale);
    corner.setBounds (getWidth() - cornerSize, getHeight() - cornerSize, cornerSize, cornerSize);
}
