#include "PluginEditorArt.h"

#include "DuloAssets.h"

namespace DuloArt
{
juce::Image asset (const char* name)
{
    int size = 0;
    const auto* data = DuloAssets::getNamedResource (name, size);
    return data != nullptr ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
}

// Scans the rows of the area but its last eight, eight columns around its left
// edge, for the top-left corner of a white frame: white there, right of it and
// below it, not white diagonally inside. The first corner whose top edge runs
// at least 20 pixels to the right and whose left edge runs at least 10 pixels
// down (to where the bottom edge turns right) gives the box.
juce::Rectangle<int> printedBox (juce::Rectangle<int> area)
{
    static const juce::Image background = asset ("background_png");

    const auto white = [] (int x, int y) {
        if (! background.getBounds().contains (x, y))
            return false;
        const auto c = background.getPixelAt (x, y);
        return c.getRed() >= 231 && c.getGreen() >= 231 && c.getBlue() >= 231;
    };

    if (area.getHeight() <= 8)
        return {};

    for (int y = area.getY(); y <= area.getY() + area.getHeight() - 9; ++y)
    {
        for (int x = area.getX() - 3; x <= area.getX() + 4; ++x)
        {
            if (! (white (x, y) && white (x + 1, y) && white (x, y + 1) && ! white (x + 1, y + 1)))
                continue;

            int right = x + 1;
            while (right < background.getWidth() - 1 && white (right + 1, y))
                ++right;

            int bottom = y + 1;
            while (bottom < background.getHeight() - 1 && white (x, bottom) && ! white (x + 1, bottom))
                ++bottom;

            if (right - x >= 20 && bottom - y >= 10)
                return { x, y, right - x + 1, bottom - y + 1 };
        }
    }
    return {};
}

// JUCE finds a font only by its exact family name, so where no "Arial" is
// installed (Linux) its metric-compatible stand-in takes its place, and failing
// that the system's default sans.
juce::Font editorFont (float height)
{
    static const juce::String family = [] {
        const auto installed = juce::Font::findAllTypefaceNames();
        for (const char* name : { "Arial", "Liberation Sans" })
            if (installed.contains (name))
                return juce::String (name);
        return juce::Font::getDefaultSansSerifFontName();
    }();
    return { family, height, juce::Font::bold };
}

float textWidth (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}
} // namespace DuloArt
