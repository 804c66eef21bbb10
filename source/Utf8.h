#pragma once

namespace Dulo
{
// Whether the bytes are well-formed UTF-8: each sequence a lead byte and
// as many continuation bytes as it announces, no overlong form, no
// surrogate, nothing above U+10FFFF.
inline bool isWellFormedUtf8 (const unsigned char* bytes, int length) noexcept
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
} // namespace Dulo
