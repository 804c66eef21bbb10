/*
 * Defines the constant table of parameter definitions, one row per parameter. The number at each
 * row's end is its position in the array, from 0 to 149. Each row gives an id string, a name, a
 * range from min to max, a default, an optional comma-separated choice text, and an inverted flag.
 * Rows with choice text have min and max both set to zero; all the others have a numeric range of
 * positive width. The three static_asserts at the end use countIf to go through the whole table at
 * compile time, so a row of the wrong shape stops the build instead of showing up at run time.
 */
#include "Params.h"

namespace Dulo
{
// clang-format off
constexpr std::array<ParamDef, numParams> paramDefs { {
    // id           name                            min     max        default    choiceText                                                                         inverted
    { "p0000798B", "Osc1PhaseWidth",               0.1f,   4.0f,      2.32f,     nullptr,                                                                           false }, // 0
    { "p00003EF6", "Osc1PhaseModAmt",              0.0f,   10.0f,     1.95f,     nullptr,                                                                           false }, // 1
    { "p00007EB7", "Osc1PhaseRate",                -10.0f, -2.0f,     -8.16f,    nullptr,                                                                           false }, // 2
    { "p0000527E", "Osc1EchoAmt",                  0.0f,   5.0f,      1.12f,     nullptr,                                                                           false }, // 3
    { "p0000193D", "Osc1NoiseTone",                1.0f,   3.0f,      1.0f,      nullptr,                                                                           false }, // 4
    { "p0000767D", "Osc1NoiseAmt",                 0.0f,   3.0f,      0.001f,    nullptr,                                                                           false }, // 5
    { "p000039B3", "Osc1EnsembleAmt",              0.0f,   10.0f,     2.0f,      nullptr,                                                                           false }, // 6
    { "p00003492", "Osc1Release",                  0.0f,   10.0f,     6.95f,     nullptr,                                                                           false }, // 7
    { "p00000633", "Osc1Sustain",                  0.0f,   10.0f,     3.0f,      nullptr,                                                                           false }, // 8
    { "p00000C7B", "Osc1Decay",                    0.0f,   10.0f,     6.2f,      nullptr,                                                                           false }, // 9
    { "p00006784", "Osc1Attack",                   0.0f,   10.0f,     0.05f,     nullptr,                                                                           false }, // 10
    { "p0000260D", "Osc1EnsembleRate1",            0.001f, 0.1f,      0.011f,    nullptr,                                                                           false }, // 11
    { "p00000BB3", "Osc1VibAmt",                   0.0f,   0.04f,     0.034f,    nullptr,                                                                           false }, // 12
    { "p00002FEB", "Osc1VibRate",                  -4.0f,  -1.0f,     -1.555f,   nullptr,                                                                           false }, // 13
    { "p00000C98", "Osc1VibDelay",                 0.0f,   30.0f,     17.05f,    nullptr,                                                                           false }, // 14
    { "p00000358", "Osc1DetuneAmt",                0.0f,   8.0f,      3.72f,     nullptr,                                                                           false }, // 15
    { "p00002CD6", "Osc1WaveMovement",             -10.0f, -2.0f,     -5.744f,   nullptr,                                                                           false }, // 16
    { "p00000029", "Osc1DetuneWidth",              0.0f,   10.0f,     0.7f,      nullptr,                                                                           false }, // 17
    { "p00001D18", "Arpeg1GatePosition14",         0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 18
    { "p00006270", "Arpeg1GatePosition16",         0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 19
    { "p000019DA", "Arpeg1GatePosition15",         0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 20
    { "p0000442B", "Arpeg1GatePosition2",          0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 21
    { "p0000590E", "Arpeg1GatePosition4",          0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 22
    { "p0000765F", "Arpeg1GatePosition3",          0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 23
    { "p00001E1F", "Osc1EchoDelay",                0.0f,   2.0f,      1.06f,     nullptr,                                                                           false }, // 24
    { "p00003E12", "Osc2HarmonicsKeyTrackReverse", 0.0f,   0.0f,      1.0f,      "Norm,Inv",                                                                        false }, // 25
    { "p00001A49", "Osc2HarmonicsKeyFollow",       0.0f,   6.0f,      2.97f,     nullptr,                                                                           false }, // 26
    { "p00005F32", "Osc2BendRange",                0.0f,   12.0f,     2.1f,      nullptr,                                                                           false }, // 27
    { "p00005E14", "Osc2FineDetune",               0.0f,   0.083333f, 0.0f,      nullptr,                                                                           false }, // 28
    { "p00003C61", "Osc1LowerRange",               0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 29
    { "p000022CD", "Osc1UpperRange",               0.0f,   10.0f,     9.953273f, nullptr,                                                                           false }, // 30
    { "p00006DF1", "Osc1Wave1",                    0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 31
    { "p00005AF1", "Osc1Wave4",                    0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 32
    { "p000041BB", "Osc1Wave7",                    0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 33
    { "p000026E9", "Osc1Wave5",                    0.0f,   10.0f,     1.0f,      nullptr,                                                                           false }, // 34
    { "p000001EB", "Osc1Wave6",                    0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 35
    { "p000012DB", "Osc1Wave2",                    0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 36
    { "p0000153C", "Osc1Wave3",                    0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 37
    { "p00007E87", "Osc1Wave8",                    0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 38
    { "p00000F3E", "Osc1Wave9",                    0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 39
    { "p00000099", "Osc1Wave10",                   0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 40
    { "p00000124", "Osc1Wave11",                   0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 41
    { "p0000305E", "Osc1spare",                    0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 42
    { "p00000000", "Osc1LowerKeyboardRange",       0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 43
    { "p000075EF", "Osc1UpperKeyboardRange",       0.0f,   10.0f,     9.953273f, nullptr,                                                                           false }, // 44
    { "p0000494A", "Osc2LowerKeyboardRange",       0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 45
    { "p000018D7", "Osc2UpperKeyboardRange",       0.0f,   10.0f,     10.0f,     nullptr,                                                                           false }, // 46
    { "p00002C3B", "Arpeg2GatePosition12",         0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 47
    { "p000015A1", "Arpeg2GatePosition10",         0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 48
    { "p00005422", "Arpeg2GatePosition9",          0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 49
    { "p0000030A", "Osc2VibRate",                  -4.0f,  -1.0f,     -1.735f,   nullptr,                                                                           false }, // 50
    { "p0000301C", "Osc2VibDelay",                 0.0f,   30.0f,     11.55f,    nullptr,                                                                           false }, // 51
    { "p00000732", "Osc2TransientsAttack",         -3.0f,  6.0f,      1.09f,     nullptr,                                                                           false }, // 52
    { "p0000759A", "Osc2TransientsDecay",          0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 53
    { "p00002350", "Osc2TransientsAmt",            0.0f,   0.06f,     0.012f,    nullptr,                                                                           false }, // 54
    { "p00002CDF", "Osc2PostFltCutoff",            0.0f,   10.0f,     0.15f,     nullptr,                                                                           true }, // 55
    { "p00005878", "Osc2PostFltRes",               0.0f,   9.0f,      8.1f,      nullptr,                                                                           false }, // 56
    { "p00006B36", "Osc2PostFltTrackShape",        0.0f,   0.0f,      2.0f,      "Lin,Exp,Inv",                                                                     false }, // 57
    { "p00001366", "Osc1Volume",                   0.0f,   4.0f,      1.3f,      nullptr,                                                                           false }, // 58
    { "p00000BDB", "Arpeg2GatePosition2",          0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 59
    { "p000056AE", "Arpeg2GatePosition4",          0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 60
    { "p000028BE", "Arpeg2GatePosition3",          0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 61
    { "p00005F49", "Arpeg2GatePosition7",          0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 62
    { "p00004789", "Arpeg2GatePosition8",          0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 63
    { "p00002D12", "Arpeg1Latch",                  0.0f,   0.0f,      0.0f,      "OFF,ON",                                                                          false }, // 64
    { "p00003B25", "Osc2ChorusDepth",              0.01f,  70.0f,     55.99f,    nullptr,                                                                           false }, // 65
    { "p00007FF5", "Osc2ChorusIntens",             0.0f,   6.0f,      2.91f,     nullptr,                                                                           false }, // 66
    { "p00000120", "Osc2ChorusOn",                 0.0f,   10.0f,     10.0f,     nullptr,                                                                           false }, // 67
    { "p0000258C", "Osc2ChorusRate-2",             -10.0f, -4.0f,     -8.53f,    nullptr,                                                                           false }, // 68
    { "p00004402", "Osc2LowerRange",               0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 69
    { "p00002EA6", "Osc1WaveType",                 0.0f,   0.0f,      3.0f,      "Sine,Saw,Ramp,Soft Ramp,Peak Ramp,Square,Triangle,Peak,Octava,Cluster1,Cluster2", false }, // 70
    { "p00000001", "Osc1Lowpass",                  0.0f,   10.0f,     5.850003f, nullptr,                                                                           false }, // 71
    { "p00003A9E", "Osc2PostFltCurve",             0.0f,   0.0f,      2.0f,      "Linear,Exp,Inv.Exp,Exp2,Root,Inv.Root,Exp.Root,S_Crv,Inv.S_Crv,S_Crv2",           false }, // 72
    { "p00001AD4", "Osc1Hipass",                   0.0f,   10.0f,     4.150001f, nullptr,                                                                           false }, // 73
    { "p00003BF6", "Osc2WaveType",                 0.0f,   0.0f,      0.0f,      "Sine, Saw, Ramp, Triangle, Pulse,White Noise,Pink Noise",                         false }, // 74
    { "p00005366", "Osc2UpperRange",               0.0f,   10.0f,     10.0f,     nullptr,                                                                           false }, // 75
    { "p00006EA8", "Osc2HarmonicsCurve",           0.0f,   0.0f,      2.0f,      "Linear,Exp,Inv.Exp,Exp2,Root,Inv.Root,Exp.Root,S_Crv,Inv.S_Crv,S_Crv2",           false }, // 76
    { "p0000440D", "Osc2ChorusDry/Wet",            2.0f,   9.0f,      2.99f,     nullptr,                                                                           false }, // 77
    { "p000025F2", "Osc2Attack",                   -2.0f,  10.0f,     -2.0f,     nullptr,                                                                           false }, // 78
    { "p00006032", "Arpeg2GatePosition11",         0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 79
    { "p000063CB", "Osc2VelocitytoTone",           0.0f,   10.0f,     3.1f,      nullptr,                                                                           false }, // 80
    { "p00005991", "Osc2EnvelopeDelay",            0.0f,   200.0f,    0.0f,      nullptr,                                                                           false }, // 81
    { "p0000701F", "Osc2PreFltEnvAmt",             0.0f,   10.0f,     0.3f,      nullptr,                                                                           false }, // 82
    { "p00004E45", "Osc2HarmonicsPitch",           0.0f,   10.0f,     4.75f,     nullptr,                                                                           false }, // 83
    { "p000072AE", "Arpeg1ClockDivide",            0.0f,   0.0f,      8.0f,      "64=64,32=32,24=24,16=16,12=12,8=8,6=6,4=4,3=3,2=2,1=1",                           false }, // 84
    { "p00006B1D", "Arpeg1Direction",              0.0f,   0.0f,      6.0f,      "OFF,Forward,Back,Fwd+Back,Back+Fwd,Fwd+Back:2,Back+Fwd:2",                        false }, // 85
    { "p000072EC", "Arpeg1Octave",                 0.0f,   0.0f,      12.0f,     "1=0,2=12,3=24,4=36",                                                              false }, // 86
    { "p00006BFC", "Arpeg2GatePosition1",          0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 87
    { "p00003A8D", "Arpeg1GatePosition7",          0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 88
    { "p00007FBE", "Arpeg1GatePosition8",          0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 89
    { "p00005566", "Arpeg1GatePosition6",          0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 90
    { "p00000C15", "Arpeg1GatePosition5",          0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 91
    { "p0000251F", "Arpeg1GatePosition13",         0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 92
    { "p0000491C", "Osc2Decay",                    0.0f,   10.0f,     8.15f,     nullptr,                                                                           false }, // 93
    { "p00004DB7", "Osc2Sustain",                  0.0f,   10.0f,     0.15f,     nullptr,                                                                           false }, // 94
    { "p00006443", "Osc2VelocitytoVolume",         0.0f,   10.0f,     3.5f,      nullptr,                                                                           true }, // 95
    { "p000066BB", "Osc2NoteSwell",                -3.0f,  4.0f,      -3.0f,     nullptr,                                                                           false }, // 96
    { "p00004509", "Osc2PreFltCutoff",             3.0f,   8.0f,      5.5f,      nullptr,                                                                           false }, // 97
    { "p00001238", "Osc2PreFltOn",                 0.0f,   10.0f,     0.0f,      nullptr,                                                                           true }, // 98
    { "p00004D06", "Osc2Mono",                     0.0f,   10.0f,     10.0f,     nullptr,                                                                           true }, // 99
    { "p00005F90", "Osc2Rvb-Size",                 0.0f,   10.0f,     9.95f,     nullptr,                                                                           false }, // 100
    { "p00000B23", "Osc2Rvb-Width",                0.0f,   10.0f,     7.3f,      nullptr,                                                                           false }, // 101
    { "p000078B2", "Arpeg1GateOnoff",              0.0f,   0.0f,      1.0f,      "Clock,Gate",                                                                      false }, // 102
    { "p000060BF", "Osc1Pan",                      0.0f,   10.0f,     5.15f,     nullptr,                                                                           true }, // 103
    { "p00006AD6", "Osc2Pan",                      0.0f,   10.0f,     5.05f,     nullptr,                                                                           true }, // 104
    { "p00002414", "Arpeg1GatePosition9",          0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 105
    { "p00007F96", "Osc1EchoRepeat",               0.0f,   6.0f,      2.01f,     nullptr,                                                                           false }, // 106
    { "p000022EE", "Osc1EnsembleRate2",            0.001f, 0.1f,      0.018f,    nullptr,                                                                           false }, // 107
    { "p0000099C", "Osc1MonophonicPortamento",     0.0f,   10.0f,     0.55f,     nullptr,                                                                           false }, // 108
    { "p0000751C", "Osc2HarmonicsKeyTrackShape",   0.0f,   0.0f,      2.0f,      "Lin,Exp,Inv",                                                                     false }, // 109
    { "p0000323B", "Osc2HarmonicsLength",          1.0f,   4.0f,      3.66f,     nullptr,                                                                           true }, // 110
    { "p00002213", "Osc2HarmonicsAmt",             0.0f,   6.0f,      4.59f,     nullptr,                                                                           false }, // 111
    { "p00006B89", "Osc2VibAmt",                   0.0f,   0.09f,     0.0f,      nullptr,                                                                           false }, // 112
    { "p00004DF2", "Arpeg2GatePosition6",          0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 113
    { "p00004944", "Arpeg2GatePosition5",          0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 114
    { "p0000074D", "Osc2HarshTone",                0.0f,   15.0f,     10.05f,    nullptr,                                                                           false }, // 115
    { "p00004DC8", "Osc2BasePitch",                -2.0f,  2.0f,      -0.74f,    nullptr,                                                                           false }, // 116
    { "p00004CDB", "Osc2Rvb-Damp",                 0.0f,   10.0f,     3.95f,     nullptr,                                                                           false }, // 117
    { "p00004CAD", "Osc2Rvb-Mix",                  -5.0f,  1.0f,      -4.37f,    nullptr,                                                                           false }, // 118
    { "p00005AD0", "Osc2Vol",                      0.0f,   10.0f,     8.8f,      nullptr,                                                                           false }, // 119
    { "p00007E7B", "Arpeg1GatePosition1",          0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 120
    { "p000018BE", "Osc1RvbSize",                  0.0f,   10.0f,     9.65f,     nullptr,                                                                           false }, // 121
    { "p00001547", "Osc1RvbWidth",                 0.0f,   10.0f,     8.95f,     nullptr,                                                                           false }, // 122
    { "p0000428B", "Osc1Rvb-Damp",                 0.0f,   10.0f,     2.8f,      nullptr,                                                                           false }, // 123
    { "p00002E40", "Arpeg2GatePosition13",         0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 124
    { "p0000366B", "Arpeg2GatePosition14",         0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 125
    { "p000066C4", "Arpeg2GatePosition16",         0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 126
    { "p00004230", "Arpeg2GatePosition15",         0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 127
    { "p000071F0", "Osc1Octave",                   0.0f,   0.0f,      2.0f,      "-2,-1, 0, 1, 2",                                                                  false }, // 128
    { "p00006952", "Osc1MonoRetrigger",            0.0f,   10.0f,     3.54f,     nullptr,                                                                           false }, // 129
    { "p00001649", "Osc1BendRange",                0.0f,   12.0f,     2.28f,     nullptr,                                                                           false }, // 130
    { "p00005D03", "Osc2ChorusRate-1",             -10.0f, -4.0f,     -9.37f,    nullptr,                                                                           false }, // 131
    { "p00001CD0", "Osc2NoteDetune",               -1.0f,  1.0f,      0.0f,      nullptr,                                                                           false }, // 132
    { "p00003D6C", "Osc2MonophonicPortamento",     0.0f,   10.0f,     0.25f,     nullptr,                                                                           false }, // 133
    { "p0000390C", "Osc2Retrigger",                0.0f,   10.0f,     10.0f,     nullptr,                                                                           false }, // 134
    { "p00006E5D", "Osc2PreFltRes",                0.0f,   9.0f,      6.39f,     nullptr,                                                                           false }, // 135
    { "p00003CE4", "Osc2AliasAmt",                 1.0f,   9.0f,      4.8f,      nullptr,                                                                           false }, // 136
    { "p00004AE1", "Osc1MonoPoly",                 0.0f,   10.0f,     10.0f,     nullptr,                                                                           true }, // 137
    { "p0000314F", "Osc1Velocity",                 0.0f,   10.0f,     7.350002f, nullptr,                                                                           false }, // 138
    { "p00005064", "Arpeg1GatePosition11",         0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 139
    { "p00004D54", "Arpeg1GatePosition12",         0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 140
    { "p000039CE", "Arpeg1GatePosition10",         0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 141
    { "p000054DE", "Osc2Release",                  0.0f,   10.0f,     0.0f,      nullptr,                                                                           false }, // 142
    { "p00000822", "Arpeg2ClockDivide",            0.0f,   0.0f,      16.0f,     "64=64,32=32,24=24,16=16,12=12,8=8,6=6,4=4,3=3,2=2,1=1",                           false }, // 143
    { "p0000409D", "Arpeg2Direction",              0.0f,   0.0f,      6.0f,      "OFF,Forward,Back,Fwd+Back,Back+Fwd,Fwd+Back:2,Back+Fwd:2",                        false }, // 144
    { "p0000154E", "Arpeg2Octave",                 0.0f,   0.0f,      0.0f,      "1=0,2=12,3=24,4=36",                                                              false }, // 145
    { "p0000121F", "Arpeg2Latch",                  0.0f,   0.0f,      0.0f,      "OFF,ON",                                                                          false }, // 146
    { "p000073DA", "Arpeg2GateOnOff",              0.0f,   0.0f,      1.0f,      "Clock,Gate",                                                                      false }, // 147
    { "p00003699", "Osc1PhaseAmt",                 0.0f,   10.0f,     2.45f,     nullptr,                                                                           false }, // 148
    { "p0000228D", "Osc1RvbAmt",                   -5.0f,  5.0f,      -1.85f,    nullptr,                                                                           false }, // 149
} };
// clang-format on

namespace
{
// Counts the rows of paramDefs that the predicate accepts, testing every entry in array order.
// Because it is constexpr and takes a plain function pointer, it can run inside static_assert.
// isChoice and wellFormed are passed directly. A lambda with no captures converts to such a
// pointer and, under C++17, is implicitly constexpr; the inverted check below relies on that. A
// lambda that captured anything would not convert, and the call would not compile.
constexpr int countIf (bool (*pred) (const ParamDef&))
{
    // Starts at zero, so a predicate that accepts no row yields 0. Any assert expecting a positive
    // count then fails.
    int n = 0;
    // Adds one per accepted row. With wellFormed, for example, row 2 (Osc1PhaseRate, -10 to -2,
    // default -8.16) adds 1.
    for (const auto& def : paramDefs)
        n += pred (def) ? 1 : 0;
    return n;
}

// Checks one row. Choice rows and continuous rows follow different rules, so the choice test comes
// first and returns on its own. A row that isChoice accepts is never checked against the range
// rule below. Any row that breaks its rule makes countIf (wellFormed) fall short of numParams,
// which fails the last static_assert.
constexpr bool wellFormed (const ParamDef& def)
{
    // A choice row must have min and max both exactly 0.0f and must not be inverted. Its default
    // is not checked: comparing it with a range of zero width would reject every non-zero default.
    // For example, row 70 (Osc1WaveType, default 3.0) and row 84 (Arpeg1ClockDivide, default 8.0)
    // both pass. Setting the inverted flag on a choice row such as row 57 would make it fail.
    if (isChoice (def))
        return def.min == 0.0f && def.max == 0.0f && ! def.inverted;
    // A continuous row needs min strictly below max and a default inside the range, with both ends
    // allowed. Row 2 passes: -10 < -2 and -10 <= -8.16 <= -2. Row 78 (Osc2Attack, -2 to 10,
    // default -2) sits at its minimum and row 46 (Osc2UpperKeyboardRange, 0 to 10, default 10) at
    // its maximum; both pass because the checks use <=. A continuous row written with min and max
    // both 0, as choice rows are, fails on min < max.
    return def.min < def.max && def.min <= def.defaultValue && def.defaultValue <= def.max;
}
} // namespace

// Fixes the number of choice rows at 18, leaving 150 - 18 = 132 continuous ones, as the message
// says. Together with the last assert, this decides which rows can count: a row accepted by
// isChoice must have min and max both 0, and only the 18 rows with choice text have that (rows 25,
// 57, 64, 70, 72, 74, 76, 84, 85, 86, 102, 109, 128, 143, 144, 145, 146 and 147). Adding, removing
// or converting a choice row changes the count and stops the build until this figure is updated.
static_assert (countIf (isChoice) == 18, "18 choice parameters, 132 continuous");
// Fixes the number of inverted rows at eight: rows 55, 95, 98, 99, 103, 104, 110 and 137. All of
// them are continuous, for example row 55 (Osc2PostFltCutoff, 0 to 10) and row 110
// (Osc2HarmonicsLength, 1 to 4). The last assert requires this, because wellFormed rejects an
// inverted choice row. Setting or clearing the flag on any row changes the count and stops the
// build until this figure is updated.
static_assert (countIf ([] (const ParamDef& d) { return d.inverted; }) == 8, "eight inverted parameters");
// Every row must pass wellFormed, so the count must equal numParams. One bad row, for example a
// continuous default of 10.5 with a max of 10, drops the count to numParams - 1 and the build
// stops with this message. The message mentions only defaults and ranges, but the same count also
// enforces the choice rule (zero min and max, not inverted). The assert does not say which row
// failed.
static_assert (countIf (wellFormed) == numParams, "every range holds its default");
} // namespace Dulo
