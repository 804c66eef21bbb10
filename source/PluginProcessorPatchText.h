#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <string>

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

// A number as JUCE reads one, except that an exponent of more than nine
// significant digits is read as 999999999 (with its sign): JUCE gathers the
// exponent's digits in an int, which overflows past that, while the value
// is infinite or zero either way.
inline double readNumber (const juce::String& text)
{
    constexpr size_t maxDigits = 9;
    std::string s = text.toStdString();
    bool capped = false;
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] != 'e' && s[i] != 'E')
            continue;
        size_t first = i + 1;
        if (first < s.size() && (s[first] == '+' || s[first] == '-'))
            ++first;
        while (first < s.size() && s[first] == '0')
            ++first;
        size_t end = first;
        while (end < s.size() && s[end] >= '0' && s[end] <= '9')
            ++end;
        if (end - first > maxDigits)
        {
            s.replace (first, end - first, std::string (maxDigits, '9'));
            capped = true;
        }
    }
    return capped ? juce::String::fromUTF8 (s.data(), (int) s.size()).getDoubleValue() : text.getDoubleValue();
}

// A number as readNumber reads one; what is no finite number counts 0.
inline float number (const juce::String& field)
{
    const float value = (float) readNumber (field);
    return std::isfinite (value) ? value : 0.0f;
}

// A trim read from text, held to 0.05 .. 50.
inline float trim (const juce::String& field)
{
    return juce::jlimit (0.05f, 50.0f, number (field));
}
} // namespace PatchText
