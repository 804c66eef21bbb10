#pragma once

#include <array>
#include <cmath>

namespace Dulo
{
// One host parameter, described once. Ranges and defaults are in the units
// of the stored bank data; a choice parameter has min == max == 0 and its
// default is one of its list's values, not a position.
struct ParamDef
{
    const char* id;   // "p" + 8 hex digits: the parameter handle
    const char* name; // host name, key of the role table
    float min;
    float max;
    float defaultValue;
    const char* choiceText; // null for a continuous parameter
    bool inverted;          // the editor shows and drags it reversed
};

inline constexpr int numParams = 150;

// Every stored patch, the saved bank text, patch files and bank files lay
// their values out in this order; the parameter tree follows it too.
extern const std::array<ParamDef, numParams> paramDefs;

constexpr bool isChoice (const ParamDef& def) noexcept { return def.choiceText != nullptr; }

// The MIDI key that a 0..10 key-range parameter names: 12.8 keys a unit,
// held to 0..127.
inline int rangeKey (float value) noexcept
{
    const int key = (int) std::floor (value * 12.8f);
    return key < 0 ? 0 : (key > 127 ? 127 : key);
}
} // namespace Dulo
