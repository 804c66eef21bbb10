#include "CheckedXml.h"

#include <string_view>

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

std::unique_ptr<juce::XmlElement> parseCheckedXml (const char* text, int length)
{
    if (length <= 0 || ! isWellFormedUtf8 (reinterpret_cast<const unsigned char*> (text), length))
        return {};

    std::string_view view (text, (size_t) length);
    const auto start = view.find_first_not_of (" \t\r\n");
    if (start != std::string_view::npos && view.compare (start, 2, "<?") == 0)
    {
        const auto end = view.find ("?>", start + 2);
        if (end == std::string_view::npos)
            return {};
        view.remove_prefix (end + 2);
    }
    if (view.find ("<?") != std::string_view::npos)
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text, length));
}
} // namespace Dulo
