#pragma once

#include "ParamsRoles.h"

#include <array>

namespace Dulo
{
// What a layout row draws and how it is played: a knob (scaled to 34 x 34,
// or a knob40 at the strip's own size), a bar, a toggle, a button selecting
// one value of its parameter, a choice list, a key range over a lower and
// an upper parameter, the keyboard picture or the Tavo wave display.
enum class ControlKind
{
    knob,
    knob40,
    bar,
    toggle,
    button,
    list,
    range,
    keys,
    waveDisplay
};

// The kind's name as tests and tools print it: "knob", "knob40", "bar", ...
const char* kindName (ControlKind kind);

// The role of a row without a parameter.
inline constexpr int noRole = -1;

// One control of the editor panel: its kind, its rectangle in the panel's
// 690 x 690 space (x, y, width, height), the role slot of its parameter
// (noRole for none) and an argument: the value a button selects, the upper
// parameter's role slot for a range, -1 otherwise.
struct ControlDef
{
    ControlKind kind;
    int bounds[4];
    int role;
    int arg;
};

// The paramDefs index of a row's parameter, -1 for none.
int paramOf (const ControlDef& def);

// The row's argument as a control takes it: a range's upper parameter as a
// paramDefs index, the argument itself otherwise.
int argOf (const ControlDef& def);

inline constexpr int numControls = 145;

// The panel's width and height in its own units, which the rows use.
inline constexpr int panelSize = 690;

// The panel's controls in creation order; a later row lies above an earlier
// one. Every parameter with a role has exactly one control (the Tavo wave
// type has its wave display and a button per value, the Pluck wave type a
// button per value, and a range covers a lower and an upper parameter).
extern const std::array<ControlDef, numControls> controlDefs;

// The patch and bank buttons along the panel's foot, left to right.
namespace PanelButton
{
enum Id : int
{
    loadPatch,
    savePatch,
    previous,
    patchLine,
    next,
    rename,
    loadBank,
    saveBank,
    count
};
} // namespace PanelButton

// A button's label and its rectangle in the panel's space.
struct PanelButtonDef
{
    const char* label;
    int bounds[4];
};

extern const std::array<PanelButtonDef, PanelButton::count> panelButtons;
} // namespace Dulo
