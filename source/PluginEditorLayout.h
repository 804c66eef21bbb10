#pragma once

#include <array>

namespace Dulo
{
// One control of the editor panel: its kind ("knob", "knob40", "bar",
// "toggle", "button", "list", "range", "keys", "waveDisplay"), its rectangle
// in the panel's 690 x 690 space (x, y, width, height), the paramDefs index
// of its parameter (-1 for none) and an argument: the value a "button"
// selects, the upper parameter's index for a "range", -1 otherwise.
struct ControlDef
{
    const char* kind;
    int bounds[4];
    int param;
    int arg;
};

inline constexpr int numControls = 145;

// The panel's width and height in its own units, which the rows use.
inline constexpr int panelSize = 690;

// The panel's controls in creation order; a later row lies above an earlier
// one. Every parameter with a role has exactly one control (the Tavo wave
// type has its wave display and a button per value, the Pluck wave type a
// button per value, and a range covers a lower and an upper parameter).
extern const std::array<ControlDef, numControls> controlDefs;
} // namespace Dulo
