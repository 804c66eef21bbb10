#pragma once

#include "PluginEditorLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DuloProcessor;

// One image-drawn control of the editor, bound to its parameter (a range
// bar to two) through parameter attachments: knobs, bars, toggles, value
// buttons, choice lists, key-range bars, the keyboard picture and the wave
// display. Every change it makes is a host gesture.
class ArtControl : public juce::Component, public juce::SettableTooltipClient
{
public:
    ArtControl (DuloProcessor& processor, Dulo::ControlKind kind, int param, int arg, juce::Rectangle<int> bounds);
    ~ArtControl() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    bool hitTest (int x, int y) override;

    // The part of the control its picture covers, where it takes presses.
    juce::Rectangle<int> pictureArea() const;

    void updateTip();

    // The film-strip frame that the current value selects.
    int frameIndex() const;

    // The list menu's result: item id k + 1 selects choice k, 0 (dismissed)
    // does nothing, nor does anything once the control has gone.
    static void listMenuResult (juce::Component::SafePointer<ArtControl> control, int result);

    const Dulo::ControlKind kind;
    const int param;
    const int arg;
    juce::RangedAudioParameter* parameter = nullptr;
    juce::RangedAudioParameter* upperParameter = nullptr;
    DuloProcessor* processor;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    std::unique_ptr<juce::ParameterAttachment> upperAttachment;
    juce::Image strip;
    int frameCount = 1;
    int frameWidth = 0;
    int frameHeight = 0;
    juce::Point<int> stripOffset;
    juce::Rectangle<int> box;
    float dragStart = 0.0f;
    bool dragging = false;
    bool inverted = false;
    bool draggingUpper = false;

private:
    void parameterChanged (float);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArtControl)
};
