/*
 * Checks the role table that maps named slots to parameter indices, and the exact-name lookup
 * `require`. `ids()` is indexed by the `Role` constants and also exposes its `slots` for
 * iteration. `slotCases` lists every slot in slot order with the parameter name and index it must
 * hold, and the first test walks it row by row against both `ids()` and `paramDefs`. The second
 * test checks that the slots, together with a fixed set of 18 roleless parameters, account for
 * every parameter exactly once. The third test pins down that `require` returns -1 for any name
 * that is not an exact match.
 */
#include "Params.h"
#include "ParamsRoles.h"

#include <gtest/gtest.h>

#include <set>

namespace Role = Dulo::Role;
using Dulo::ids;
using Dulo::require;

namespace
{
// One row per role slot, in the same order as the `Role` constants.
struct SlotCase
{
    // The `Role` constant, which must equal its row number in `slotCases`.
    int slot;
    // The parameter name exactly as `paramDefs` spells it, which can differ from the constant:
    // `Role::Osc1RvbDamp` holds "Osc1Rvb-Damp", and `Osc2ChorusDryWet` holds "Osc2ChorusDry/Wet".
    const char* name;
    // The parameter index the slot must resolve to through `ids()`.
    int index;
};

// Every slot in slot order, with the parameter it must hold.
const SlotCase slotCases[] = {
    { Role::Osc1DetuneWidth, "Osc1DetuneWidth", 17 },
    { Role::Osc1WaveMovement, "Osc1WaveMovement", 16 },
    { Role::Osc1DetuneAmt, "Osc1DetuneAmt", 15 },
    { Role::Osc1NoiseTone, "Osc1NoiseTone", 4 },
    { Role::Osc1NoiseAmt, "Osc1NoiseAmt", 5 },
    { Role::Osc1Attack, "Osc1Attack", 10 },
    { Role::Osc1Decay, "Osc1Decay", 9 },
    { Role::Osc1Sustain, "Osc1Sustain", 8 },
    { Role::Osc1Release, "Osc1Release", 7 },
    { Role::Osc1VibDelay, "Osc1VibDelay", 14 },
    { Role::Osc1VibRate, "Osc1VibRate", 13 },
    { Role::Osc1VibAmt, "Osc1VibAmt", 12 },
    { Role::Osc1WaveType, "Osc1WaveType", 70 },
    { Role::Osc1Octave, "Osc1Octave", 128 },
    { Role::Osc1Velocity, "Osc1Velocity", 138 },
    { Role::Osc1Volume, "Osc1Volume", 58 },
    { Role::Osc1MonophonicPortamento, "Osc1MonophonicPortamento", 108 },
    { Role::Osc1BendRange, "Osc1BendRange", 130 },
    { Role::Osc1MonoPoly, "Osc1MonoPoly", 137 },
    { Role::Osc1MonoRetrigger, "Osc1MonoRetrigger", 129 },
    { Role::Osc1Lowpass, "Osc1Lowpass", 71 },
    { Role::Osc1Hipass, "Osc1Hipass", 73 },
    { Role::Osc1EchoDelay, "Osc1EchoDelay", 24 },
    { Role::Osc1EchoRepeat, "Osc1EchoRepeat", 106 },
    { Role::Osc1EchoAmt, "Osc1EchoAmt", 3 },
    { Role::Osc1EnsembleRate1, "Osc1EnsembleRate1", 11 },
    { Role::Osc1EnsembleRate2, "Osc1EnsembleRate2", 107 },
    { Role::Osc1EnsembleAmt, "Osc1EnsembleAmt", 6 },
    { Role::Osc1RvbSize, "Osc1RvbSize", 121 },
    { Role::Osc1RvbWidth, "Osc1RvbWidth", 122 },
    { Role::Osc1RvbDamp, "Osc1Rvb-Damp", 123 },
    { Role::Osc1RvbAmt, "Osc1RvbAmt", 149 },
    { Role::Osc1PhaseRate, "Osc1PhaseRate", 2 },
    { Role::Osc1PhaseModAmt, "Osc1PhaseModAmt", 1 },
    { Role::Osc1PhaseWidth, "Osc1PhaseWidth", 0 },
    { Role::Osc1PhaseAmt, "Osc1PhaseAmt", 148 },
    { Role::Osc1Pan, "Osc1Pan", 103 },
    { Role::Osc1LowerRange, "Osc1LowerRange", 29 },
    { Role::Osc1UpperRange, "Osc1UpperRange", 30 },
    { Role::Osc2AliasAmt, "Osc2AliasAmt", 136 },
    { Role::Osc2BasePitch, "Osc2BasePitch", 116 },
    { Role::Osc2HarshTone, "Osc2HarshTone", 115 },
    { Role::Osc2NoteSwell, "Osc2NoteSwell", 96 },
    { Role::Osc2WaveType, "Osc2WaveType", 74 },
    { Role::Osc2PreFltCutoff, "Osc2PreFltCutoff", 97 },
    { Role::Osc2PreFltRes, "Osc2PreFltRes", 135 },
    { Role::Osc2PreFltEnvAmt, "Osc2PreFltEnvAmt", 82 },
    { Role::Osc2PreFltOn, "Osc2PreFltOn", 98 },
    { Role::Osc2EnvelopeDelay, "Osc2EnvelopeDelay", 81 },
    { Role::Osc2Attack, "Osc2Attack", 78 },
    { Role::Osc2Decay, "Osc2Decay", 93 },
    { Role::Osc2Sustain, "Osc2Sustain", 94 },
    { Role::Osc2Release, "Osc2Release", 142 },
    { Role::Osc2VelocitytoTone, "Osc2VelocitytoTone", 80 },
    { Role::Osc2VelocitytoVolume, "Osc2VelocitytoVolume", 95 },
    { Role::Osc2HarmonicsPitch, "Osc2HarmonicsPitch", 83 },
    { Role::Osc2HarmonicsAmt, "Osc2HarmonicsAmt", 111 },
    { Role::Osc2HarmonicsKeyFollow, "Osc2HarmonicsKeyFollow", 26 },
    { Role::Osc2HarmonicsLength, "Osc2HarmonicsLength", 110 },
    { Role::Osc2HarmonicsKeyTrackReverse, "Osc2HarmonicsKeyTrackReverse", 25 },
    { Role::Osc2HarmonicsKeyTrackShape, "Osc2HarmonicsKeyTrackShape", 109 },
    { Role::Osc2NoteDetune, "Osc2NoteDetune", 132 },
    { Role::Osc2FineDetune, "Osc2FineDetune", 28 },
    { Role::Osc2BendRange, "Osc2BendRange", 27 },
    { Role::Osc2MonophonicPortamento, "Osc2MonophonicPortamento", 133 },
    { Role::Osc2Mono, "Osc2Mono", 99 },
    { Role::Osc2Retrigger, "Osc2Retrigger", 134 },
    { Role::Osc2VibDelay, "Osc2VibDelay", 51 },
    { Role::Osc2VibRate, "Osc2VibRate", 50 },
    { Role::Osc2VibAmt, "Osc2VibAmt", 112 },
    { Role::Osc2TransientsAttack, "Osc2TransientsAttack", 52 },
    { Role::Osc2TransientsDecay, "Osc2TransientsDecay", 53 },
    { Role::Osc2TransientsAmt, "Osc2TransientsAmt", 54 },
    { Role::Osc2PostFltCutoff, "Osc2PostFltCutoff", 55 },
    { Role::Osc2PostFltRes, "Osc2PostFltRes", 56 },
    { Role::Osc2PostFltTrackShape, "Osc2PostFltTrackShape", 57 },
    { Role::Osc2RvbSize, "Osc2Rvb-Size", 100 },
    { Role::Osc2RvbWidth, "Osc2Rvb-Width", 101 },
    { Role::Osc2RvbDamp, "Osc2Rvb-Damp", 117 },
    { Role::Osc2RvbMix, "Osc2Rvb-Mix", 118 },
    { Role::Osc2ChorusRate1, "Osc2ChorusRate-1", 131 },
    { Role::Osc2ChorusRate2, "Osc2ChorusRate-2", 68 },
    { Role::Osc2ChorusDepth, "Osc2ChorusDepth", 65 },
    { Role::Osc2ChorusIntens, "Osc2ChorusIntens", 66 },
    { Role::Osc2ChorusDryWet, "Osc2ChorusDry/Wet", 77 },
    { Role::Osc2ChorusOn, "Osc2ChorusOn", 67 },
    { Role::Osc2Vol, "Osc2Vol", 119 },
    { Role::Osc2Pan, "Osc2Pan", 104 },
    { Role::Osc2LowerRange, "Osc2LowerRange", 69 },
    { Role::Osc2UpperRange, "Osc2UpperRange", 75 },
    { Role::Arpeg1Octave, "Arpeg1Octave", 86 },
    { Role::Arpeg1Direction, "Arpeg1Direction", 85 },
    { Role::Arpeg1ClockDivide, "Arpeg1ClockDivide", 84 },
    { Role::Arpeg1GateOnoff, "Arpeg1GateOnoff", 102 },
    { Role::Arpeg1Latch, "Arpeg1Latch", 64 },
    { Role::Arpeg1GatePosition1, "Arpeg1GatePosition1", 120 },
    { Role::Arpeg1GatePosition2, "Arpeg1GatePosition2", 21 },
    { Role::Arpeg1GatePosition3, "Arpeg1GatePosition3", 23 },
    { Role::Arpeg1GatePosition4, "Arpeg1GatePosition4", 22 },
    { Role::Arpeg1GatePosition5, "Arpeg1GatePosition5", 91 },
    { Role::Arpeg1GatePosition6, "Arpeg1GatePosition6", 90 },
    { Role::Arpeg1GatePosition7, "Arpeg1GatePosition7", 88 },
    { Role::Arpeg1GatePosition8, "Arpeg1GatePosition8", 89 },
    { Role::Arpeg1GatePosition9, "Arpeg1GatePosition9", 105 },
    { Role::Arpeg1GatePosition10, "Arpeg1GatePosition10", 141 },
    { Role::Arpeg1GatePosition11, "Arpeg1GatePosition11", 139 },
    { Role::Arpeg1GatePosition12, "Arpeg1GatePosition12", 140 },
    { Role::Arpeg1GatePosition13, "Arpeg1GatePosition13", 92 },
    { Role::Arpeg1GatePosition14, "Arpeg1GatePosition14", 18 },
    { Role::Arpeg1GatePosition15, "Arpeg1GatePosition15", 20 },
    { Role::Arpeg1GatePosition16, "Arpeg1GatePosition16", 19 },
    { Role::Arpeg2Octave, "Arpeg2Octave", 145 },
    { Role::Arpeg2Direction, "Arpeg2Direction", 144 },
    { Role::Arpeg2ClockDivide, "Arpeg2ClockDivide", 143 },
    { Role::Arpeg2GateOnOff, "Arpeg2GateOnOff", 147 },
    { Role::Arpeg2Latch, "Arpeg2Latch", 146 },
    { Role::Arpeg2GatePosition1, "Arpeg2GatePosition1", 87 },
    { Role::Arpeg2GatePosition2, "Arpeg2GatePosition2", 59 },
    { Role::Arpeg2GatePosition3, "Arpeg2GatePosition3", 61 },
    { Role::Arpeg2GatePosition4, "Arpeg2GatePosition4", 60 },
    { Role::Arpeg2GatePosition5, "Arpeg2GatePosition5", 114 },
    { Role::Arpeg2GatePosition6, "Arpeg2GatePosition6", 113 },
    { Role::Arpeg2GatePosition7, "Arpeg2GatePosition7", 62 },
    { Role::Arpeg2GatePosition8, "Arpeg2GatePosition8", 63 },
    { Role::Arpeg2GatePosition9, "Arpeg2GatePosition9", 49 },
    { Role::Arpeg2GatePosition10, "Arpeg2GatePosition10", 48 },
    { Role::Arpeg2GatePosition11, "Arpeg2GatePosition11", 79 },
    { Role::Arpeg2GatePosition12, "Arpeg2GatePosition12", 47 },
    { Role::Arpeg2GatePosition13, "Arpeg2GatePosition13", 124 },
    { Role::Arpeg2GatePosition14, "Arpeg2GatePosition14", 125 },
    { Role::Arpeg2GatePosition15, "Arpeg2GatePosition15", 127 },
    { Role::Arpeg2GatePosition16, "Arpeg2GatePosition16", 126 },
};
} // namespace

// Each slot is checked two ways, by its index and by the name found at that index, so that a table
// row and the definitions cannot drift apart unnoticed.
TEST (ParamIds, EverySlotHoldsItsParameter)
{
    // This is an ASSERT because the loop reads `slotCases[row]` for every row below `Role::count`,
    // which needs the table to have exactly that many rows.
    ASSERT_EQ ((size_t) Role::count, std::size (slotCases));
    for (int row = 0; row < Role::count; ++row)
    {
        const auto& c = slotCases[row];
        SCOPED_TRACE (c.name);
        // Fails if a `Role` constant is reordered or renumbered so that the constants no longer
        // run 0 to count-1 in table order.
        EXPECT_EQ (row, c.slot) << "slot constant out of order";
        // The expected index comes from the table, and the actual one comes from `ids()` indexed
        // by the constant.
        EXPECT_EQ (c.index, ids()[c.slot]);
        // Looking the name up through the resolved index catches a slot that points at the wrong
        // parameter, even when the index column was copied from the same mistake.
        EXPECT_STREQ (c.name, Dulo::paramDefs[(size_t) ids()[c.slot]].name);
    }
}

// Proves that the slots form a one-to-one map onto the parameters that are not in `roleless`.
TEST (ParamIds, SlotsAreDistinctAndSkipTheParametersWithoutARole)
{
    // Sixteen consecutive indices 31 to 46, plus 72 and 76, which `ParamsChoicesTest` shows
    // sharing the curve list "Linear" to "S_Crv2".
    const std::set<int> roleless { 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 72, 76 };
    std::set<int> seen;
    // Each slot value must be a valid parameter index and must not be one of the roleless ones.
    for (const int index : ids().slots)
    {
        EXPECT_GE (index, 0);
        EXPECT_LT (index, Dulo::numParams);
        EXPECT_EQ (0u, roleless.count (index)) << index;
        seen.insert (index);
    }
    // The set drops duplicates, so a size equal to `Role::count` means no two slots hold the same
    // parameter.
    EXPECT_EQ ((size_t) Role::count, seen.size());
    // The slots are distinct, in range and disjoint from `roleless`, so sizes that sum to
    // `numParams` mean every parameter is either in a slot or roleless.
    EXPECT_EQ ((size_t) Dulo::numParams, seen.size() + roleless.size());
}

// `require` must return the index only for a byte-exact name. Case, a trailing space, and a
// missing or extra hyphen each give -1, as does the empty string.
TEST (ParamIds, RequireMatchesNamesExactly)
{
    const struct
    {
        const char* name;
        int index;
    } cases[] = {
        { "Osc1Lowpass", 71 },
        { "osc1lowpass", -1 },
        { "Arpeg2GateOnOff", 147 },
        { "Arpeg2GateOnoff", -1 },
        { "Arpeg1GateOnoff", 102 },
        { "Osc2Rvb-Size", 100 },
        { "Osc2RvbSize", -1 },
        { "Osc2ChorusDry/Wet", 77 },
        { "Osc1PhaseWidth", 0 },
        { "Osc1RvbAmt", 149 },
        { "Osc1Lowpass ", -1 },
        { "", -1 },
    };
    // The name is quoted in the failure message so that trailing spaces and the empty case stay
    // visible.
    for (const auto& c : cases)
        EXPECT_EQ (c.index, require (c.name)) << '"' << c.name << '"';
}
