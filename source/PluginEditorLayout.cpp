#include "PluginEditorLayout.h"

namespace Dulo
{
// Parameters are named by paramDefs index; the comment gives the row and
// the parameter's name.
constexpr std::array<ControlDef, numControls> controlDefs { {
    // kind              x    y    w   h  param  arg
    { "knob",        { 496,  14,  40, 52 }, 108,  -1 }, //   0 Osc1MonophonicPortamento
    { "knob",        { 559,  14,  40, 52 }, 130,  -1 }, //   1 Osc1BendRange
    { "knob",        { 444,  15,  40, 52 }, 138,  -1 }, //   2 Osc1Velocity
    { "bar",         {  64,  23,  24, 76 },  17,  -1 }, //   3 Osc1DetuneWidth
    { "bar",         {  92,  23,  24, 76 },  16,  -1 }, //   4 Osc1WaveMovement
    { "bar",         { 120,  23,  24, 76 },  15,  -1 }, //   5 Osc1DetuneAmt
    { "bar",         { 160,  24,  24, 76 },   4,  -1 }, //   6 Osc1NoiseTone
    { "bar",         { 188,  24,  24, 76 },   5,  -1 }, //   7 Osc1NoiseAmt
    { "bar",         { 220,  24,  24, 76 },  10,  -1 }, //   8 Osc1Attack
    { "bar",         { 248,  24,  24, 76 },   9,  -1 }, //   9 Osc1Decay
    { "bar",         { 276,  24,  24, 76 },   8,  -1 }, //  10 Osc1Sustain
    { "bar",         { 304,  24,  24, 76 },   7,  -1 }, //  11 Osc1Release
    { "bar",         { 339,  24,  24, 76 },  14,  -1 }, //  12 Osc1VibDelay
    { "bar",         { 367,  24,  24, 76 },  13,  -1 }, //  13 Osc1VibRate
    { "bar",         { 395,  24,  24, 76 },  12,  -1 }, //  14 Osc1VibAmt
    { "knob40",      { 616,  27,  40, 40 },  73,  -1 }, //  15 Osc1Hipass
    { "list",        {  16,  40,  46, 31 }, 128,  -1 }, //  16 Osc1Octave
    { "knob",        { 444,  56,  40, 52 },  58,  -1 }, //  17 Osc1Volume
    { "waveDisplay", {  18,  65,  36, 28 },  70,  -1 }, //  18 Osc1WaveType
    { "toggle",      { 572,  68,  16, 27 }, 129,  -1 }, //  19 Osc1MonoRetrigger
    { "knob40",      { 616,  68,  40, 40 },  71,  -1 }, //  20 Osc1Lowpass
    { "toggle",      { 510,  69,  16, 27 }, 137,  -1 }, //  21 Osc1MonoPoly
    { "button",      {  63, 103,  30, 15 },  70,   0 }, //  22 Osc1WaveType = 0
    { "button",      {  95, 103,  30, 15 },  70,   1 }, //  23 Osc1WaveType = 1
    { "button",      { 127, 103,  30, 15 },  70,   2 }, //  24 Osc1WaveType = 2
    { "button",      { 159, 103,  30, 15 },  70,   3 }, //  25 Osc1WaveType = 3
    { "button",      { 191, 103,  30, 15 },  70,   4 }, //  26 Osc1WaveType = 4
    { "button",      { 223, 103,  30, 15 },  70,   5 }, //  27 Osc1WaveType = 5
    { "button",      { 255, 103,  30, 15 },  70,   6 }, //  28 Osc1WaveType = 6
    { "button",      { 287, 103,  30, 15 },  70,   7 }, //  29 Osc1WaveType = 7
    { "button",      { 319, 103,  30, 15 },  70,   8 }, //  30 Osc1WaveType = 8
    { "button",      { 351, 103,  30, 15 },  70,   9 }, //  31 Osc1WaveType = 9
    { "button",      { 383, 103,  30, 15 },  70,  10 }, //  32 Osc1WaveType = 10
    { "bar",         { 513, 121,  24, 76 },   6,  -1 }, //  33 Osc1EnsembleAmt
    { "bar",         { 456, 122,  24, 76 }, 148,  -1 }, //  34 Osc1PhaseAmt
    { "bar",         { 484, 122,  24, 76 }, 149,  -1 }, //  35 Osc1RvbAmt
    { "bar",         { 542, 122,  24, 76 },   3,  -1 }, //  36 Osc1EchoAmt
    { "knob",        {  11, 136,  40, 52 },  24,  -1 }, //  37 Osc1EchoDelay
    { "knob",        {  48, 136,  40, 52 }, 106,  -1 }, //  38 Osc1EchoRepeat
    { "knob",        {  98, 136,  40, 52 },  11,  -1 }, //  39 Osc1EnsembleRate1
    { "knob",        { 138, 136,  40, 52 }, 107,  -1 }, //  40 Osc1EnsembleRate2
    { "knob",        { 188, 136,  40, 52 }, 121,  -1 }, //  41 Osc1RvbSize
    { "knob",        { 228, 136,  40, 52 }, 122,  -1 }, //  42 Osc1RvbWidth
    { "knob",        { 267, 136,  40, 52 }, 123,  -1 }, //  43 Osc1Rvb-Damp
    { "knob",        { 315, 136,  40, 52 },   2,  -1 }, //  44 Osc1PhaseRate
    { "knob",        { 351, 136,  40, 52 },   1,  -1 }, //  45 Osc1PhaseModAmt
    { "knob",        { 387, 136,  40, 52 },   0,  -1 }, //  46 Osc1PhaseWidth
    { "knob",        {  20, 220,  40, 52 }, 136,  -1 }, //  47 Osc2AliasAmt
    { "knob",        { 112, 220,  40, 52 }, 116,  -1 }, //  48 Osc2BasePitch
    { "knob",        { 156, 220,  40, 52 }, 115,  -1 }, //  49 Osc2HarshTone
    { "knob",        { 204, 220,  40, 52 },  97,  -1 }, //  50 Osc2PreFltCutoff
    { "knob",        { 412, 220,  40, 52 },  80,  -1 }, //  51 Osc2VelocitytoTone
    { "knob",        { 472, 220,  40, 52 },  83,  -1 }, //  52 Osc2HarmonicsPitch
    { "knob",        { 512, 220,  40, 52 }, 111,  -1 }, //  53 Osc2HarmonicsAmt
    { "knob",        { 548, 220,  40, 52 },  26,  -1 }, //  54 Osc2HarmonicsKeyFollow
    { "knob",        { 624, 220,  40, 52 }, 132,  -1 }, //  55 Osc2NoteDetune
    { "bar",         { 276, 236,  24, 76 },  81,  -1 }, //  56 Osc2EnvelopeDelay
    { "bar",         { 300, 236,  24, 76 },  78,  -1 }, //  57 Osc2Attack
    { "bar",         { 324, 236,  24, 76 },  93,  -1 }, //  58 Osc2Decay
    { "bar",         { 348, 236,  24, 76 },  94,  -1 }, //  59 Osc2Sustain
    { "bar",         { 372, 236,  24, 76 }, 142,  -1 }, //  60 Osc2Release
    { "button",      {  73, 252,  30, 15 },  74,   0 }, //  61 Osc2WaveType = 0
    { "toggle",      { 246, 264,  16, 27 },  98,  -1 }, //  62 Osc2PreFltOn
    { "button",      {  73, 268,  30, 15 },  74,   1 }, //  63 Osc2WaveType = 1
    { "knob",        { 412, 276,  40, 52 },  95,  -1 }, //  64 Osc2VelocitytoVolume
    { "knob",        { 472, 276,  40, 52 }, 110,  -1 }, //  65 Osc2HarmonicsLength
    { "knob",        { 624, 276,  40, 52 },  28,  -1 }, //  66 Osc2FineDetune
    { "button",      {  73, 284,  30, 15 },  74,   2 }, //  67 Osc2WaveType = 2
    { "knob",        { 112, 284,  40, 52 },  96,  -1 }, //  68 Osc2NoteSwell
    { "knob",        { 164, 284,  40, 52 },  82,  -1 }, //  69 Osc2PreFltEnvAmt
    { "knob",        { 204, 284,  40, 52 }, 135,  -1 }, //  70 Osc2PreFltRes
    { "list",        { 546, 284,  65, 31 },  25,  -1 }, //  71 Osc2HarmonicsKeyTrackReverse
    { "knob",        {  16, 292,  40, 52 },  27,  -1 }, //  72 Osc2BendRange
    { "button",      {  73, 300,  30, 15 },  74,   3 }, //  73 Osc2WaveType = 3
    { "list",        { 546, 300,  77, 31 }, 109,  -1 }, //  74 Osc2HarmonicsKeyTrackShape
    { "knob",        {  16, 348,  40, 52 }, 133,  -1 }, //  75 Osc2MonophonicPortamento
    { "knob",        { 112, 348,  40, 52 },  51,  -1 }, //  76 Osc2VibDelay
    { "knob",        { 160, 348,  40, 52 },  50,  -1 }, //  77 Osc2VibRate
    { "knob",        { 208, 348,  40, 52 }, 112,  -1 }, //  78 Osc2VibAmt
    { "knob",        { 264, 348,  40, 52 },  52,  -1 }, //  79 Osc2TransientsAttack
    { "knob",        { 312, 348,  40, 52 },  53,  -1 }, //  80 Osc2TransientsDecay
    { "knob",        { 360, 348,  40, 52 },  54,  -1 }, //  81 Osc2TransientsAmt
    { "knob",        { 432, 348,  40, 52 },  55,  -1 }, //  82 Osc2PostFltCutoff
    { "knob",        { 472, 348,  40, 52 },  56,  -1 }, //  83 Osc2PostFltRes
    { "toggle",      {  70, 352,  16, 27 },  99,  -1 }, //  84 Osc2Mono
    { "list",        { 547, 360,  64, 31 },  57,  -1 }, //  85 Osc2PostFltTrackShape
    { "toggle",      {  70, 368,  16, 27 }, 134,  -1 }, //  86 Osc2Retrigger
    { "knob",        {  12, 424,  40, 52 }, 103,  -1 }, //  87 Osc1Pan
    { "knob",        {  60, 424,  40, 52 }, 104,  -1 }, //  88 Osc2Pan
    { "knob",        { 124, 428,  40, 52 }, 100,  -1 }, //  89 Osc2Rvb-Size
    { "knob",        { 172, 428,  40, 52 }, 101,  -1 }, //  90 Osc2Rvb-Width
    { "knob",        { 220, 428,  40, 52 }, 117,  -1 }, //  91 Osc2Rvb-Damp
    { "knob",        { 268, 428,  40, 52 }, 118,  -1 }, //  92 Osc2Rvb-Mix
    { "knob",        { 338, 428,  40, 52 }, 131,  -1 }, //  93 Osc2ChorusRate-1
    { "knob",        { 386, 428,  40, 52 },  68,  -1 }, //  94 Osc2ChorusRate-2
    { "knob",        { 434, 428,  40, 52 },  65,  -1 }, //  95 Osc2ChorusDepth
    { "knob",        { 482, 428,  40, 52 },  66,  -1 }, //  96 Osc2ChorusIntens
    { "knob",        { 530, 428,  40, 52 },  77,  -1 }, //  97 Osc2ChorusDry/Wet
    { "knob",        { 628, 428,  40, 52 }, 119,  -1 }, //  98 Osc2Vol
    { "toggle",      { 585, 438,  16, 27 },  67,  -1 }, //  99 Osc2ChorusOn
    { "toggle",      {  60, 504,  16, 27 }, 120,  -1 }, // 100 Arpeg1GatePosition1
    { "toggle",      {  76, 504,  16, 27 },  21,  -1 }, // 101 Arpeg1GatePosition2
    { "toggle",      {  92, 504,  16, 27 },  23,  -1 }, // 102 Arpeg1GatePosition3
    { "toggle",      { 108, 504,  16, 27 },  22,  -1 }, // 103 Arpeg1GatePosition4
    { "toggle",      { 124, 504,  16, 27 },  91,  -1 }, // 104 Arpeg1GatePosition5
    { "toggle",      { 140, 504,  16, 27 },  90,  -1 }, // 105 Arpeg1GatePosition6
    { "toggle",      { 156, 504,  16, 27 },  88,  -1 }, // 106 Arpeg1GatePosition7
    { "toggle",      { 172, 504,  16, 27 },  89,  -1 }, // 107 Arpeg1GatePosition8
    { "toggle",      { 188, 504,  16, 27 }, 105,  -1 }, // 108 Arpeg1GatePosition9
    { "toggle",      { 204, 504,  16, 27 }, 141,  -1 }, // 109 Arpeg1GatePosition10
    { "toggle",      { 220, 504,  16, 27 }, 139,  -1 }, // 110 Arpeg1GatePosition11
    { "toggle",      { 236, 504,  16, 27 }, 140,  -1 }, // 111 Arpeg1GatePosition12
    { "toggle",      { 252, 504,  16, 27 },  92,  -1 }, // 112 Arpeg1GatePosition13
    { "toggle",      { 268, 504,  16, 27 },  18,  -1 }, // 113 Arpeg1GatePosition14
    { "toggle",      { 284, 504,  16, 27 },  20,  -1 }, // 114 Arpeg1GatePosition15
    { "toggle",      { 300, 504,  16, 27 },  19,  -1 }, // 115 Arpeg1GatePosition16
    { "toggle",      { 392, 504,  16, 27 },  87,  -1 }, // 116 Arpeg2GatePosition1
    { "toggle",      { 408, 504,  16, 27 },  59,  -1 }, // 117 Arpeg2GatePosition2
    { "toggle",      { 424, 504,  16, 27 },  61,  -1 }, // 118 Arpeg2GatePosition3
    { "toggle",      { 440, 504,  16, 27 },  60,  -1 }, // 119 Arpeg2GatePosition4
    { "toggle",      { 456, 504,  16, 27 }, 114,  -1 }, // 120 Arpeg2GatePosition5
    { "toggle",      { 472, 504,  16, 27 }, 113,  -1 }, // 121 Arpeg2GatePosition6
    { "toggle",      { 488, 504,  16, 27 },  62,  -1 }, // 122 Arpeg2GatePosition7
    { "toggle",      { 504, 504,  16, 27 },  63,  -1 }, // 123 Arpeg2GatePosition8
    { "toggle",      { 520, 504,  16, 27 },  49,  -1 }, // 124 Arpeg2GatePosition9
    { "toggle",      { 536, 504,  16, 27 },  48,  -1 }, // 125 Arpeg2GatePosition10
    { "toggle",      { 552, 504,  16, 27 },  79,  -1 }, // 126 Arpeg2GatePosition11
    { "toggle",      { 568, 504,  16, 27 },  47,  -1 }, // 127 Arpeg2GatePosition12
    { "toggle",      { 584, 504,  16, 27 }, 124,  -1 }, // 128 Arpeg2GatePosition13
    { "toggle",      { 600, 504,  16, 27 }, 125,  -1 }, // 129 Arpeg2GatePosition14
    { "toggle",      { 616, 504,  16, 27 }, 127,  -1 }, // 130 Arpeg2GatePosition15
    { "toggle",      { 632, 504,  16, 27 }, 126,  -1 }, // 131 Arpeg2GatePosition16
    { "list",        {  66, 528,  35, 31 },  86,  -1 }, // 132 Arpeg1Octave
    { "list",        { 100, 528, 110, 31 },  85,  -1 }, // 133 Arpeg1Direction
    { "list",        { 178, 528,  35, 31 },  84,  -1 }, // 134 Arpeg1ClockDivide
    { "list",        { 218, 528,  60, 31 }, 102,  -1 }, // 135 Arpeg1GateOnoff
    { "list",        { 269, 528,  56, 31 },  64,  -1 }, // 136 Arpeg1Latch
    { "list",        { 398, 528,  35, 31 }, 145,  -1 }, // 137 Arpeg2Octave
    { "list",        { 432, 528, 110, 31 }, 144,  -1 }, // 138 Arpeg2Direction
    { "list",        { 510, 528,  43, 31 }, 143,  -1 }, // 139 Arpeg2ClockDivide
    { "list",        { 550, 528,  66, 31 }, 147,  -1 }, // 140 Arpeg2GateOnOff
    { "list",        { 601, 528,  56, 31 }, 146,  -1 }, // 141 Arpeg2Latch
    { "range",       {  43, 554, 601, 23 },  29,  30 }, // 142 Osc1LowerRange to Osc1UpperRange
    { "keys",        {  37, 562, 616, 80 },  -1,  -1 }, // 143 keyboard picture
    { "range",       {  43, 613, 601, 22 },  69,  75 }, // 144 Osc2LowerRange to Osc2UpperRange
} };
} // namespace Dulo
