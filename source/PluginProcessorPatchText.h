#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

// Reading the comma-separated patch lines of the factory data and of the
// saved bank text.
namespace PatchText
{
// The fields of a line: every comma separates two, nothing is quoted or
// trimmed.
inline juce::StringArray fields (const juce::String& line)
{
    juce::StringArray tokens;
    tokens.addTokens (line, ",", "");
    return tokens;
}

// A number as JUCE reads one; what is no finite number counts 0.
inline float number (const juce::String& field)
{
    const float value = field.getFloatValue();
    return std::isfinite (value) ? value : 0.0f;
}

// A trim read from text, held to 0.05 .. 50.
inline float trim (const juce::String& field)
{
    return juce::jlimit (0.05f, 50.0f, number (field));
}
} // namespace PatchText
