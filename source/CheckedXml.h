#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace Dulo
{
// Parses outside XML text (a saved state, a patch file) only when JUCE's
// reader can take it safely: well-formed UTF-8, since the reader runs past
// the end of a broken sequence; no processing instruction in or after the
// root element with text after it, since the reader loops forever on one
// inside an element; and no document type, whose entities can loop it too.
// Anything else counts as no XML: null.
std::unique_ptr<juce::XmlElement> parseCheckedXml (const char* text, int length);

// Whether the bytes are well-formed UTF-8: each sequence a lead byte and
// as many continuation bytes as it announces, no overlong form, no
// surrogate, nothing above U+10FFFF.
bool isWellFormedUtf8 (const unsigned char* bytes, int length) noexcept;
} // namespace Dulo
