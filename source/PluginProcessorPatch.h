#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace Dulo
{
// A patch: a name (never with a comma or a control character, see
// PatchText::storedName), one value per parameter in bank units and in
// definition order, and an output trim.
struct Patch
{
    juce::String name;
    std::vector<float> values;
    float trim = 1.0f;
};
} // namespace Dulo
