#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace Dulo
{
// A number from outside text (a saved state, a patch file, bank text) as
// JUCE reads one, except that an exponent of more than nine significant
// digits is read as 999999999 (with its sign): JUCE gathers the exponent's
// digits in an int, which overflows past that, while the value is infinite
// or zero either way.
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
} // namespace Dulo
