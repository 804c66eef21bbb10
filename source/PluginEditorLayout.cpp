/*
 * Names each control kind and holds the editor's fixed layout: a table with one entry per control
 * (kind, rectangle, parameter role and argument) and the bottom row of panel buttons in
 * PanelButton order. The table stores roles rather than parameter indices. paramOf and argOf turn
 * an entry into the param and arg values that ArtControl's constructor expects, using ids(): -1
 * for no parameter, a choice index for a value button, and a parameter index for a range's upper
 * handle. Some rectangles overlap, such as the keyboard picture (y 562 to 642) with both key-range
 * bars (y 554 to 577 and 613 to 635). ArtControl's hitTest copes with that by taking presses only
 * within pictureArea.
 */
#include "PluginEditorLayout.h"

#include <iterator>

namespace Dulo
{
namespace
{
// The names are indexed by each ControlKind's numeric value, so each name must sit at the position
// of its kind in the enumeration. Reordering either side swaps names without any compile error.
constexpr const char* kindNames[] = { "knob", "knob40", "bar", "toggle", "button", "list", "range", "keys", "waveDisplay" };

// Only the count is checked, against the value of waveDisplay plus one. This fails to compile when
// a name or a kind is added without the other, provided waveDisplay stays the highest kind. It
// cannot catch two names in the wrong order.
static_assert (std::size (kindNames) == (size_t) ControlKind::waveDisplay + 1, "one name a kind");
} // namespace

// The returned pointer refers to a string literal, so it stays valid for the whole run and the
// caller must not free it.
const char* kindName (ControlKind kind)
{
    // The kind must be one of the nine enumerated kinds. The array is indexed directly by the cast
    // value, with no range check.
    return kindNames[(size_t) kind];
}

// Gives the parameter index that a control binds to, or -1 when its entry has no role.
int paramOf (const ControlDef& def)
{
    // The keyboard picture's entry carries noRole, so it gets -1. With param below zero,
    // ArtControl's constructor makes no attachment and leaves parameter null. Its paint then draws
    // the keys image, which needs no parameter, and its mouse handlers return early. Every other
    // entry's role is mapped through ids(). For example, the eleven wave-type buttons of the first
    // oscillator all map to the same Osc1WaveType index.
    return def.role == noRole ? -1 : ids()[def.role];
}

// arg means different things by kind. For a key range it names the upper-bound parameter. For a
// value button it is the choice that button selects. Elsewhere the layout gives -1, and that value
// is passed through unchanged.
int argOf (const ControlDef& def)
{
    // A range entry stores a role such as Osc1UpperRange, which becomes a parameter index here.
    // ArtControl's constructor then looks that index up in paramDefs to bind upperParameter and
    // upperAttachment. Other kinds keep arg as written. For example, the value button with arg 3
    // sends plain value 3 when pressed, and it shows its lit frame whenever the rounded plain
    // value equals 3.
    return def.kind == ControlKind::range ? ids()[def.arg] : def.arg;
}

// clang-format off
constexpr std::array<ControlDef, numControls> controlDefs { {
    // kind                         x    y    w   h    parameter                           arg
    { ControlKind::knob,        { 496,  14,  40, 52 }, Role::Osc1MonophonicPortamento,      -1 },
    { ControlKind::knob,        { 559,  14,  40, 52 }, Role::Osc1BendRange,                 -1 },
    { ControlKind::knob,        { 444,  15,  40, 52 }, Role::Osc1Velocity,                  -1 },
    { ControlKind::bar,         {  64,  23,  24, 76 }, Role::Osc1DetuneWidth,               -1 },
    { ControlKind::bar,         {  92,  23,  24, 76 }, Role::Osc1WaveMovement,              -1 },
    { ControlKind::bar,         { 120,  23,  24, 76 }, Role::Osc1DetuneAmt,                 -1 },
    { ControlKind::bar,         { 160,  24,  24, 76 }, Role::Osc1NoiseTone,                 -1 },
    { ControlKind::bar,         { 188,  24,  24, 76 }, Role::Osc1NoiseAmt,                  -1 },
    { ControlKind::bar,         { 220,  24,  24, 76 }, Role::Osc1Attack,                    -1 },
    { ControlKind::bar,         { 248,  24,  24, 76 }, Role::Osc1Decay,                     -1 },
    { ControlKind::bar,         { 276,  24,  24, 76 }, Role::Osc1Sustain,                   -1 },
    { ControlKind::bar,         { 304,  24,  24, 76 }, Role::Osc1Release,                   -1 },
    { ControlKind::bar,         { 339,  24,  24, 76 }, Role::Osc1VibDelay,                  -1 },
    { ControlKind::bar,         { 367,  24,  24, 76 }, Role::Osc1VibRate,                   -1 },
    { ControlKind::bar,         { 395,  24,  24, 76 }, Role::Osc1VibAmt,                    -1 },
    { ControlKind::knob40,      { 616,  27,  40, 40 }, Role::Osc1Hipass,                    -1 },
    { ControlKind::list,        {  16,  40,  46, 31 }, Role::Osc1Octave,                    -1 },
    { ControlKind::knob,        { 444,  56,  40, 52 }, Role::Osc1Volume,                    -1 },
    { ControlKind::waveDisplay, {  18,  65,  36, 28 }, Role::Osc1WaveType,                  -1 },
    { ControlKind::toggle,      { 572,  68,  16, 27 }, Role::Osc1MonoRetrigger,             -1 },
    { ControlKind::knob40,      { 616,  68,  40, 40 }, Role::Osc1Lowpass,                   -1 },
    { ControlKind::toggle,      { 510,  69,  16, 27 }, Role::Osc1MonoPoly,                  -1 },
    { ControlKind::button,      {  63, 103,  30, 15 }, Role::Osc1WaveType,                   0 },
    { ControlKind::button,      {  95, 103,  30, 15 }, Role::Osc1WaveType,                   1 },
    { ControlKind::button,      { 127, 103,  30, 15 }, Role::Osc1WaveType,                   2 },
    { ControlKind::button,      { 159, 103,  30, 15 }, Role::Osc1WaveType,                   3 },
    { ControlKind::button,      { 191, 103,  30, 15 }, Role::Osc1WaveType,                   4 },
    { ControlKind::button,      { 223, 103,  30, 15 }, Role::Osc1WaveType,                   5 },
    { ControlKind::button,      { 255, 103,  30, 15 }, Role::Osc1WaveType,                   6 },
    { ControlKind::button,      { 287, 103,  30, 15 }, Role::Osc1WaveType,                   7 },
    { ControlKind::button,      { 319, 103,  30, 15 }, Role::Osc1WaveType,                   8 },
    { ControlKind::button,      { 351, 103,  30, 15 }, Role::Osc1WaveType,                   9 },
    { ControlKind::button,      { 383, 103,  30, 15 }, Role::Osc1WaveType,                  10 },
    { ControlKind::bar,         { 513, 121,  24, 76 }, Role::Osc1EnsembleAmt,               -1 },
    { ControlKind::bar,         { 456, 122,  24, 76 }, Role::Osc1PhaseAmt,                  -1 },
    { ControlKind::bar,         { 484, 122,  24, 76 }, Role::Osc1RvbAmt,                    -1 },
    { ControlKind::bar,         { 542, 122,  24, 76 }, Role::Osc1EchoAmt,                   -1 },
    { ControlKind::knob,        {  11, 136,  40, 52 }, Role::Osc1EchoDelay,                 -1 },
    { ControlKind::knob,        {  48, 136,  40, 52 }, Role::Osc1EchoRepeat,                -1 },
    { ControlKind::knob,        {  98, 136,  40, 52 }, Role::Osc1EnsembleRate1,             -1 },
    { ControlKind::knob,        { 138, 136,  40, 52 }, Role::Osc1EnsembleRate2,             -1 },
    { ControlKind::knob,        { 188, 136,  40, 52 }, Role::Osc1RvbSize,                   -1 },
    { ControlKind::knob,        { 228, 136,  40, 52 }, Role::Osc1RvbWidth,                  -1 },
    { ControlKind::knob,        { 267, 136,  40, 52 }, Role::Osc1RvbDamp,                   -1 },
    { ControlKind::knob,        { 315, 136,  40, 52 }, Role::Osc1PhaseRate,                 -1 },
    { ControlKind::knob,        { 351, 136,  40, 52 }, Role::Osc1PhaseModAmt,               -1 },
    { ControlKind::knob,        { 387, 136,  40, 52 }, Role::Osc1PhaseWidth,                -1 },
    { ControlKind::knob,        {  20, 220,  40, 52 }, Role::Osc2AliasAmt,                  -1 },
    { ControlKind::knob,        { 112, 220,  40, 52 }, Role::Osc2BasePitch,                 -1 },
    { ControlKind::knob,        { 156, 220,  40, 52 }, Role::Osc2HarshTone,                 -1 },
    { ControlKind::knob,        { 204, 220,  40, 52 }, Role::Osc2PreFltCutoff,              -1 },
    { ControlKind::knob,        { 412, 220,  40, 52 }, Role::Osc2VelocitytoTone,            -1 },
    { ControlKind::knob,        { 472, 220,  40, 52 }, Role::Osc2HarmonicsPitch,            -1 },
    { ControlKind::knob,        { 512, 220,  40, 52 }, Role::Osc2HarmonicsAmt,              -1 },
    { ControlKind::knob,        { 548, 220,  40, 52 }, Role::Osc2HarmonicsKeyFollow,        -1 },
    { ControlKind::knob,        { 624, 220,  40, 52 }, Role::Osc2NoteDetune,                -1 },
    { ControlKind::bar,         { 276, 236,  24, 76 }, Role::Osc2EnvelopeDelay,             -1 },
    { ControlKind::bar,         { 300, 236,  24, 76 }, Role::Osc2Attack,                    -1 },
    { ControlKind::bar,         { 324, 236,  24, 76 }, Role::Osc2Decay,                     -1 },
    { ControlKind::bar,         { 348, 236,  24, 76 }, Role::Osc2Sustain,                   -1 },
    { ControlKind::bar,         { 372, 236,  24, 76 }, Role::Osc2Release,                   -1 },
    { ControlKind::button,      {  73, 252,  30, 15 }, Role::Osc2WaveType,                   0 },
    { ControlKind::toggle,      { 246, 264,  16, 27 }, Role::Osc2PreFltOn,                  -1 },
    { ControlKind::button,      {  73, 268,  30, 15 }, Role::Osc2WaveType,                   1 },
    { ControlKind::knob,        { 412, 276,  40, 52 }, Role::Osc2VelocitytoVolume,          -1 },
    { ControlKind::knob,        { 472, 276,  40, 52 }, Role::Osc2HarmonicsLength,           -1 },
    { ControlKind::knob,        { 624, 276,  40, 52 }, Role::Osc2FineDetune,                -1 },
    { ControlKind::button,      {  73, 284,  30, 15 }, Role::Osc2WaveType,                   2 },
    { ControlKind::knob,        { 112, 284,  40, 52 }, Role::Osc2NoteSwell,                 -1 },
    { ControlKind::knob,        { 164, 284,  40, 52 }, Role::Osc2PreFltEnvAmt,              -1 },
    { ControlKind::knob,        { 204, 284,  40, 52 }, Role::Osc2PreFltRes,                 -1 },
    { ControlKind::list,        { 546, 284,  65, 31 }, Role::Osc2HarmonicsKeyTrackReverse,  -1 },
    { ControlKind::knob,        {  16, 292,  40, 52 }, Role::Osc2BendRange,                 -1 },
    { ControlKind::button,      {  73, 300,  30, 15 }, Role::Osc2WaveType,                   3 },
    { ControlKind::list,        { 546, 300,  77, 31 }, Role::Osc2HarmonicsKeyTrackShape,    -1 },
    { ControlKind::knob,        {  16, 348,  40, 52 }, Role::Osc2MonophonicPortamento,      -1 },
    { ControlKind::knob,        { 112, 348,  40, 52 }, Role::Osc2VibDelay,                  -1 },
    { ControlKind::knob,        { 160, 348,  40, 52 }, Role::Osc2VibRate,                   -1 },
    { ControlKind::knob,        { 208, 348,  40, 52 }, Role::Osc2VibAmt,                    -1 },
    { ControlKind::knob,        { 264, 348,  40, 52 }, Role::Osc2TransientsAttack,          -1 },
    { ControlKind::knob,        { 312, 348,  40, 52 }, Role::Osc2TransientsDecay,           -1 },
    { ControlKind::knob,        { 360, 348,  40, 52 }, Role::Osc2TransientsAmt,             -1 },
    { ControlKind::knob,        { 432, 348,  40, 52 }, Role::Osc2PostFltCutoff,             -1 },
    { ControlKind::knob,        { 472, 348,  40, 52 }, Role::Osc2PostFltRes,                -1 },
    { ControlKind::toggle,      {  70, 352,  16, 27 }, Role::Osc2Mono,                      -1 },
    { ControlKind::list,        { 547, 360,  64, 31 }, Role::Osc2PostFltTrackShape,         -1 },
    { ControlKind::toggle,      {  70, 368,  16, 27 }, Role::Osc2Retrigger,                 -1 },
    { ControlKind::knob,        {  12, 424,  40, 52 }, Role::Osc1Pan,                       -1 },
    { ControlKind::knob,        {  60, 424,  40, 52 }, Role::Osc2Pan,                       -1 },
    { ControlKind::knob,        { 124, 428,  40, 52 }, Role::Osc2RvbSize,                   -1 },
    { ControlKind::knob,        { 172, 428,  40, 52 }, Role::Osc2RvbWidth,                  -1 },
    { ControlKind::knob,        { 220, 428,  40, 52 }, Role::Osc2RvbDamp,                   -1 },
    { ControlKind::knob,        { 268, 428,  40, 52 }, Role::Osc2RvbMix,                    -1 },
    { ControlKind::knob,        { 338, 428,  40, 52 }, Role::Osc2ChorusRate1,               -1 },
    { ControlKind::knob,        { 386, 428,  40, 52 }, Role::Osc2ChorusRate2,               -1 },
    { ControlKind::knob,        { 434, 428,  40, 52 }, Role::Osc2ChorusDepth,               -1 },
    { ControlKind::knob,        { 482, 428,  40, 52 }, Role::Osc2ChorusIntens,              -1 },
    { ControlKind::knob,        { 530, 428,  40, 52 }, Role::Osc2ChorusDryWet,              -1 },
    { ControlKind::knob,        { 628, 428,  40, 52 }, Role::Osc2Vol,                       -1 },
    { ControlKind::toggle,      { 585, 438,  16, 27 }, Role::Osc2ChorusOn,                  -1 },
    { ControlKind::toggle,      {  60, 504,  16, 27 }, Role::Arpeg1GatePosition1,           -1 },
    { ControlKind::toggle,      {  76, 504,  16, 27 }, Role::Arpeg1GatePosition2,           -1 },
    { ControlKind::toggle,      {  92, 504,  16, 27 }, Role::Arpeg1GatePosition3,           -1 },
    { ControlKind::toggle,      { 108, 504,  16, 27 }, Role::Arpeg1GatePosition4,           -1 },
    { ControlKind::toggle,      { 124, 504,  16, 27 }, Role::Arpeg1GatePosition5,           -1 },
    { ControlKind::toggle,      { 140, 504,  16, 27 }, Role::Arpeg1GatePosition6,           -1 },
    { ControlKind::toggle,      { 156, 504,  16, 27 }, Role::Arpeg1GatePosition7,           -1 },
    { ControlKind::toggle,      { 172, 504,  16, 27 }, Role::Arpeg1GatePosition8,           -1 },
    { ControlKind::toggle,      { 188, 504,  16, 27 }, Role::Arpeg1GatePosition9,           -1 },
    { ControlKind::toggle,      { 204, 504,  16, 27 }, Role::Arpeg1GatePosition10,          -1 },
    { ControlKind::toggle,      { 220, 504,  16, 27 }, Role::Arpeg1GatePosition11,          -1 },
    { ControlKind::toggle,      { 236, 504,  16, 27 }, Role::Arpeg1GatePosition12,          -1 },
    { ControlKind::toggle,      { 252, 504,  16, 27 }, Role::Arpeg1GatePosition13,          -1 },
    { ControlKind::toggle,      { 268, 504,  16, 27 }, Role::Arpeg1GatePosition14,          -1 },
    { ControlKind::toggle,      { 284, 504,  16, 27 }, Role::Arpeg1GatePosition15,          -1 },
    { ControlKind::toggle,      { 300, 504,  16, 27 }, Role::Arpeg1GatePosition16,          -1 },
    { ControlKind::toggle,      { 392, 504,  16, 27 }, Role::Arpeg2GatePosition1,           -1 },
    { ControlKind::toggle,      { 408, 504,  16, 27 }, Role::Arpeg2GatePosition2,           -1 },
    { ControlKind::toggle,      { 424, 504,  16, 27 }, Role::Arpeg2GatePosition3,           -1 },
    { ControlKind::toggle,      { 440, 504,  16, 27 }, Role::Arpeg2GatePosition4,           -1 },
    { ControlKind::toggle,      { 456, 504,  16, 27 }, Role::Arpeg2GatePosition5,           -1 },
    { ControlKind::toggle,      { 472, 504,  16, 27 }, Role::Arpeg2GatePosition6,           -1 },
    { ControlKind::toggle,      { 488, 504,  16, 27 }, Role::Arpeg2GatePosition7,           -1 },
    { ControlKind::toggle,      { 504, 504,  16, 27 }, Role::Arpeg2GatePosition8,           -1 },
    { ControlKind::toggle,      { 520, 504,  16, 27 }, Role::Arpeg2GatePosition9,           -1 },
    { ControlKind::toggle,      { 536, 504,  16, 27 }, Role::Arpeg2GatePosition10,          -1 },
    { ControlKind::toggle,      { 552, 504,  16, 27 }, Role::Arpeg2GatePosition11,          -1 },
    { ControlKind::toggle,      { 568, 504,  16, 27 }, Role::Arpeg2GatePosition12,          -1 },
    { ControlKind::toggle,      { 584, 504,  16, 27 }, Role::Arpeg2GatePosition13,          -1 },
    { ControlKind::toggle,      { 600, 504,  16, 27 }, Role::Arpeg2GatePosition14,          -1 },
    { ControlKind::toggle,      { 616, 504,  16, 27 }, Role::Arpeg2GatePosition15,          -1 },
    { ControlKind::toggle,      { 632, 504,  16, 27 }, Role::Arpeg2GatePosition16,          -1 },
    { ControlKind::list,        {  66, 528,  35, 31 }, Role::Arpeg1Octave,                  -1 },
    { ControlKind::list,        { 100, 528, 110, 31 }, Role::Arpeg1Direction,               -1 },
    { ControlKind::list,        { 178, 528,  35, 31 }, Role::Arpeg1ClockDivide,             -1 },
    { ControlKind::list,        { 218, 528,  60, 31 }, Role::Arpeg1GateOnoff,               -1 },
    { ControlKind::list,        { 269, 528,  56, 31 }, Role::Arpeg1Latch,                   -1 },
    { ControlKind::list,        { 398, 528,  35, 31 }, Role::Arpeg2Octave,                  -1 },
    { ControlKind::list,        { 432, 528, 110, 31 }, Role::Arpeg2Direction,               -1 },
    { ControlKind::list,        { 510, 528,  43, 31 }, Role::Arpeg2ClockDivide,             -1 },
    { ControlKind::list,        { 550, 528,  66, 31 }, Role::Arpeg2GateOnOff,               -1 },
    { ControlKind::list,        { 601, 528,  56, 31 }, Role::Arpeg2Latch,                   -1 },
    { ControlKind::range,       {  43, 554, 601, 23 }, Role::Osc1LowerRange,               Role::Osc1UpperRange },
    { ControlKind::keys,        {  37, 562, 616, 80 }, noRole,                              -1 },
    { ControlKind::range,       {  43, 613, 601, 22 }, Role::Osc2LowerRange,               Role::Osc2UpperRange },
} };
// clang-format on

// In PanelButton order; the patch line draws the program's number and name.
// clang-format off
constexpr std::array<PanelButtonDef, PanelButton::count> panelButtons { {
    { "LOAD PATCH", {  16, 656,  72, 22 } },
    { "SAVE PATCH", {  92, 656,  72, 22 } },
    { "<",          { 176, 656,  24, 22 } },
    { "",           { 204, 656, 214, 22 } },
    { ">",          { 422, 656,  24, 22 } },
    { "RENAME",     { 450, 656,  62, 22 } },
    { "LOAD BANK",  { 524, 656,  72, 22 } },
    { "SAVE BANK",  { 600, 656,  72, 22 } },
} };
// clang-format on
} // namespace Dulo
