#pragma once

#include "PluginEditorControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Mouse events as JUCE hands them to a component, and what a control paints,
// for the editor's tests.
namespace EditorMouse
{
inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };

// An event at `at` in `c`'s own coordinates, of a press made at `pressedAt`.
inline juce::MouseEvent at (juce::Component& c, juce::Point<float> at, juce::Point<float> pressedAt,
                            juce::ModifierKeys mods = leftButton)
{
    return { juce::Desktop::getInstance().getMainMouseSource(),
             at,
             mods,
             juce::MouseInputSource::defaultPressure,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             &c,
             &c,
             juce::Time(),
             pressedAt,
             juce::Time(),
             1,
             at != pressedAt };
}

// A press at a point of `root`, dragged through `path` and released at its
// end, delivered as a window delivers it: to the component found under the
// press (hit tests decide), in that component's coordinates.
inline juce::Component* pressAndDrag (juce::Component& root, juce::Point<float> press,
                                      const std::vector<juce::Point<float>>& path = {})
{
    auto* target = root.getComponentAt (press);
    if (target == nullptr)
        return nullptr;
    const auto local = [target, &root] (juce::Point<float> p) { return target->getLocalPoint (&root, p); };
    const auto down = local (press);
    target->mouseDown (at (*target, down, down));
    auto last = down;
    for (const auto& p : path)
    {
        last = local (p);
        target->mouseDrag (at (*target, last, down));
    }
    target->mouseUp (at (*target, last, down));
    return target;
}

inline juce::Image render (ArtControl& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paint (g);
    return image;
}

// The smallest rectangle holding every pixel that is not fully transparent.
inline juce::Rectangle<int> paintedArea (const juce::Image& image)
{
    juce::Rectangle<int> area;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });
    return area;
}
} // namespace EditorMouse
