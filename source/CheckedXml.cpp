#include "CheckedXml.h"

#include <cstring>

namespace Dulo
{
bool isWellFormedUtf8 (const unsigned char* bytes, int length) noexcept
{
    for (int i = 0; i < length;)
    {
        const unsigned lead = bytes[i++];
        if (lead < 0x80)
            continue;

        int extra = 0;
        unsigned codePoint = 0, smallest = 0;
        if ((lead & 0xe0) == 0xc0)
            extra = 1, codePoint = lead & 0x1f, smallest = 0x80;
        else if ((lead & 0xf0) == 0xe0)
            extra = 2, codePoint = lead & 0x0f, smallest = 0x800;
        else if ((lead & 0xf8) == 0xf0)
            extra = 3, codePoint = lead & 0x07, smallest = 0x10000;
        else
            return false;

        if (extra > length - i)
            return false;
        for (; extra > 0; --extra)
        {
            const unsigned next = bytes[i++];
            if ((next & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3f);
        }
        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
    }
    return true;
}

namespace
{
using Chars = juce::String::CharPointerType;

bool startsWith (Chars text, const char* start) noexcept
{
    return text.compareUpTo (juce::CharPointer_ASCII (start), (int) std::strlen (start)) == 0;
}

// Past the white space, comments and processing instructions that JUCE's
// reader passes over between pieces of markup, the same way it does; an
// unterminated comment or instruction runs to the end.
Chars skipIgnorable (Chars text) noexcept
{
    for (;;)
    {
        text.incrementToEndOfWhitespace();
        const char* close = nullptr;
        if (startsWith (text, "<!--"))
            text += 4, close = "-->";
        else if (startsWith (text, "<?"))
            text += 2, close = "?>";
        else
            return text;

        const auto end = text.indexOf (juce::CharPointer_ASCII (close));
        if (end < 0)
            return text.findTerminatingNull();
        text += end + (int) std::strlen (close);
    }
}

// Whether JUCE's reader could loop forever on the text. Inside an element it
// does when, after a processing instruction and whatever it passes over
// with it, text follows rather than markup: it steps back to the
// instruction to read that text and stops at it again. Looking at every
// "<?" from the root element on covers each place it can meet one there,
// entity names it re-reads as markup included. A document type is refused
// outright: expanding one of its entities can loop for good too.
bool mayHangReader (const juce::String& text) noexcept
{
    auto at = skipIgnorable (text.getCharPointer());
    if (startsWith (at, "<!DOCTYPE"))
        return true;

    for (; ! (at = juce::CharacterFunctions::find (at, juce::CharPointer_ASCII ("<?"))).isEmpty(); ++at)
    {
        const auto next = *skipIgnorable (at);
        if (next != 0 && next != '<')
            return true;
    }
    return false;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseCheckedXml (const char* text, int length)
{
    if (length <= 0 || ! isWellFormedUtf8 (reinterpret_cast<const unsigned char*> (text), length))
        return {};

    const auto xml = juce::String::fromUTF8 (text, length);
    if (mayHangReader (xml))
        return {};
    return juce::parseXML (xml);
}
} // namespace Dulo
