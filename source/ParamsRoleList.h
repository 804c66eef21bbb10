#pragma once

// The role slots in their fixed order, listed once: ParamsRoles.h expands
// the list into the slot constants and ParamsRoles.cpp into the parameter
// names the slots are resolved by. SAME (slot) is a slot named exactly as
// its parameter; NAMED (slot, "name") one whose parameter's name has a "-"
// or "/" that the slot's name leaves out.

// clang-format off
// Tavo engine and its effect chain
#define DULO_TAVO_ROLES(SAME, NAMED) \
    SAME (Osc1DetuneWidth) SAME (Osc1WaveMovement) SAME (Osc1DetuneAmt) SAME (Osc1NoiseTone) \
    SAME (Osc1NoiseAmt) SAME (Osc1Attack) SAME (Osc1Decay) SAME (Osc1Sustain) SAME (Osc1Release) \
    SAME (Osc1VibDelay) SAME (Osc1VibRate) SAME (Osc1VibAmt) SAME (Osc1WaveType) SAME (Osc1Octave) \
    SAME (Osc1Velocity) SAME (Osc1Volume) SAME (Osc1MonophonicPortamento) SAME (Osc1BendRange) \
    SAME (Osc1MonoPoly) SAME (Osc1MonoRetrigger) SAME (Osc1Lowpass) SAME (Osc1Hipass) SAME (Osc1EchoDelay) \
    SAME (Osc1EchoRepeat) SAME (Osc1EchoAmt) SAME (Osc1EnsembleRate1) SAME (Osc1EnsembleRate2) \
    SAME (Osc1EnsembleAmt) SAME (Osc1RvbSize) SAME (Osc1RvbWidth) NAMED (Osc1RvbDamp, "Osc1Rvb-Damp") \
    SAME (Osc1RvbAmt) SAME (Osc1PhaseRate) SAME (Osc1PhaseModAmt) SAME (Osc1PhaseWidth) SAME (Osc1PhaseAmt) \
    SAME (Osc1Pan) SAME (Osc1LowerRange) SAME (Osc1UpperRange)

// Pluck engine and its effect chain
#define DULO_PLUCK_ROLES(SAME, NAMED) \
    SAME (Osc2AliasAmt) SAME (Osc2BasePitch) SAME (Osc2HarshTone) SAME (Osc2NoteSwell) SAME (Osc2WaveType) \
    SAME (Osc2PreFltCutoff) SAME (Osc2PreFltRes) SAME (Osc2PreFltEnvAmt) SAME (Osc2PreFltOn) \
    SAME (Osc2EnvelopeDelay) SAME (Osc2Attack) SAME (Osc2Decay) SAME (Osc2Sustain) SAME (Osc2Release) \
    SAME (Osc2VelocitytoTone) SAME (Osc2VelocitytoVolume) SAME (Osc2HarmonicsPitch) SAME (Osc2HarmonicsAmt) \
    SAME (Osc2HarmonicsKeyFollow) SAME (Osc2HarmonicsLength) SAME (Osc2HarmonicsKeyTrackReverse) \
    SAME (Osc2HarmonicsKeyTrackShape) SAME (Osc2NoteDetune) SAME (Osc2FineDetune) SAME (Osc2BendRange) \
    SAME (Osc2MonophonicPortamento) SAME (Osc2Mono) SAME (Osc2Retrigger) SAME (Osc2VibDelay) \
    SAME (Osc2VibRate) SAME (Osc2VibAmt) SAME (Osc2TransientsAttack) SAME (Osc2TransientsDecay) \
    SAME (Osc2TransientsAmt) SAME (Osc2PostFltCutoff) SAME (Osc2PostFltRes) SAME (Osc2PostFltTrackShape) \
    NAMED (Osc2RvbSize, "Osc2Rvb-Size") NAMED (Osc2RvbWidth, "Osc2Rvb-Width") \
    NAMED (Osc2RvbDamp, "Osc2Rvb-Damp") NAMED (Osc2RvbMix, "Osc2Rvb-Mix") \
    NAMED (Osc2ChorusRate1, "Osc2ChorusRate-1") NAMED (Osc2ChorusRate2, "Osc2ChorusRate-2") \
    SAME (Osc2ChorusDepth) SAME (Osc2ChorusIntens) NAMED (Osc2ChorusDryWet, "Osc2ChorusDry/Wet") \
    SAME (Osc2ChorusOn) SAME (Osc2Vol) SAME (Osc2Pan) SAME (Osc2LowerRange) SAME (Osc2UpperRange)

// first arpeggiator: settings, then gate positions 1 to 16
#define DULO_ARP1_ROLES(SAME, NAMED) \
    SAME (Arpeg1Octave) SAME (Arpeg1Direction) SAME (Arpeg1ClockDivide) SAME (Arpeg1GateOnoff) \
    SAME (Arpeg1Latch) SAME (Arpeg1GatePosition1) SAME (Arpeg1GatePosition2) SAME (Arpeg1GatePosition3) \
    SAME (Arpeg1GatePosition4) SAME (Arpeg1GatePosition5) SAME (Arpeg1GatePosition6) \
    SAME (Arpeg1GatePosition7) SAME (Arpeg1GatePosition8) SAME (Arpeg1GatePosition9) \
    SAME (Arpeg1GatePosition10) SAME (Arpeg1GatePosition11) SAME (Arpeg1GatePosition12) \
    SAME (Arpeg1GatePosition13) SAME (Arpeg1GatePosition14) SAME (Arpeg1GatePosition15) \
    SAME (Arpeg1GatePosition16)

// second arpeggiator, laid out like the first
#define DULO_ARP2_ROLES(SAME, NAMED) \
    SAME (Arpeg2Octave) SAME (Arpeg2Direction) SAME (Arpeg2ClockDivide) SAME (Arpeg2GateOnOff) \
    SAME (Arpeg2Latch) SAME (Arpeg2GatePosition1) SAME (Arpeg2GatePosition2) SAME (Arpeg2GatePosition3) \
    SAME (Arpeg2GatePosition4) SAME (Arpeg2GatePosition5) SAME (Arpeg2GatePosition6) \
    SAME (Arpeg2GatePosition7) SAME (Arpeg2GatePosition8) SAME (Arpeg2GatePosition9) \
    SAME (Arpeg2GatePosition10) SAME (Arpeg2GatePosition11) SAME (Arpeg2GatePosition12) \
    SAME (Arpeg2GatePosition13) SAME (Arpeg2GatePosition14) SAME (Arpeg2GatePosition15) \
    SAME (Arpeg2GatePosition16)

// All of them, in slot order.
#define DULO_ROLES(SAME, NAMED) \
    DULO_TAVO_ROLES (SAME, NAMED) DULO_PLUCK_ROLES (SAME, NAMED) \
    DULO_ARP1_ROLES (SAME, NAMED) DULO_ARP2_ROLES (SAME, NAMED)
// clang-format on
