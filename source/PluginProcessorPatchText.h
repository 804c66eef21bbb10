#pragma once

#include "CheckedNumber.h"

#include <juce_core/juce_core.h>

#include <cmath>

// Reading the comma-separated patch lines of the factory data and of the
// saved bank text, and the names that go into them.
namespace PatchText
{
// A patch name as the bank keeps it: the bank text separates its fields with
// commas and its patches with line breaks, so a comma and every control
// character (line breaks, tabs and the like) become blanks.
inline juce::String storedName (const juce::String& name)
{
    juce::String stored;
    for (auto c : name)
        stored << (c == ',' || c < 0x20 || (c >= 0x7f && c <= 0x9f) ? juce::juce_wchar (' ') : c);
    return stored;
}

// The fields of a line: every comma separates two, nothing is quoted or
// trimmed.
inline juce::StringArray fields (const juce::String& line)
{
    juce::StringArray tokens;
    tokens.addTokens (line, ",", "");
    return tokens;
}

// A number as readNumber reads one; what is no finite number counts 0.
inline float number (const juce::String& field)
{
    const float value = (float) Dulo::readNumber (field);
    return std::isfinite (value) ? value : 0.0f;
}

// A trim read from text, held to 0.05 .. 50.
inline float trim (const juce::String& field)
{
    return juce::jlimit (0.05f, 50.0f, number (field));
}
} // namespace PatchText
