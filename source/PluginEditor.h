#pragma once

#include "PluginEditorControl.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class DuloProcessor;

// The editor's whole content, laid out in a fixed 690 x 690 space: the
// background image, one image-drawn control per layout row (the key-range
// bars brought above the keyboard picture), the patch and bank button row
// and the tooltip window. It polls the current program's name every 100 ms.
class DuloPanel : public juce::Component, private juce::Timer
{
public:
    explicit DuloPanel (DuloProcessor& p);
    ~DuloPanel() override;

    void paint (juce::Graphics& g) override;

    juce::OwnedArray<ArtControl> controls;
    DuloProcessor& processor;
    juce::Image background;
    std::array<juce::Rectangle<int>, 8> buttons;
    int pressed = -1;
    juce::String shownName;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::TooltipWindow tooltips;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DuloPanel)
};

// The plug-in window: square, 345 to 1380 pixels wide, showing the panel
// scaled uniformly by width / 690.
class DuloEditor : public juce::AudioProcessorEditor
{
public:
    explicit DuloEditor (DuloProcessor& p);
    ~DuloEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    DuloPanel panel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DuloEditor)
};
