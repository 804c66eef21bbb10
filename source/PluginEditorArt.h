#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the editor's drawing shares: its colours, its embedded images, the
// search for the boxes printed on the background, and its one font.
namespace DuloArt
{
inline const juce::Colour textColour { 0xffe8e8e8 };
inline const juce::Colour boxColour { 0xff101010 };
inline const juce::Colour rangeColour { 0xffdddddd };

// An embedded image by resource name ("knob_png"), decoded once and shared;
// a null image when there is none.
juce::Image asset (const char* name);

// The white-framed box printed on the background inside or around a list
// control's area (panel coordinates), or an empty rectangle.
juce::Rectangle<int> printedBox (juce::Rectangle<int> area);

// The editor's bold "Arial" of a given height (the closest sans the system
// maps it to), and the width a text takes in it.
juce::Font editorFont (float height);
float textWidth (const juce::Font& font, const juce::String& text);
} // namespace DuloArt
