#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace Dulo
{
// The slots of the role table, in its fixed order. A slot is named after the
// parameter it holds, with the "-" and "/" of a few names left out.
namespace Role
{
enum Slot : int
{
    // Tavo engine and its effect chain
    Osc1DetuneWidth, Osc1WaveMovement, Osc1DetuneAmt, Osc1NoiseTone,
    Osc1NoiseAmt, Osc1Attack, Osc1Decay, Osc1Sustain,
    Osc1Release, Osc1VibDelay, Osc1VibRate, Osc1VibAmt,
    Osc1WaveType, Osc1Octave, Osc1Velocity, Osc1Volume,
    Osc1MonophonicPortamento, Osc1BendRange, Osc1MonoPoly, Osc1MonoRetrigger,
    Osc1Lowpass, Osc1Hipass, Osc1EchoDelay, Osc1EchoRepeat,
    Osc1EchoAmt, Osc1EnsembleRate1, Osc1EnsembleRate2, Osc1EnsembleAmt,
    Osc1RvbSize, Osc1RvbWidth, Osc1RvbDamp, Osc1RvbAmt,
    Osc1PhaseRate, Osc1PhaseModAmt, Osc1PhaseWidth, Osc1PhaseAmt,
    Osc1Pan, Osc1LowerRange, Osc1UpperRange,
    // Pluck engine and its effect chain
    Osc2AliasAmt, Osc2BasePitch, Osc2HarshTone, Osc2NoteSwell,
    Osc2WaveType, Osc2PreFltCutoff, Osc2PreFltRes, Osc2PreFltEnvAmt,
    Osc2PreFltOn, Osc2EnvelopeDelay, Osc2Attack, Osc2Decay,
    Osc2Sustain, Osc2Release, Osc2VelocitytoTone, Osc2VelocitytoVolume,
    Osc2HarmonicsPitch, Osc2HarmonicsAmt, Osc2HarmonicsKeyFollow, Osc2HarmonicsLength,
    Osc2HarmonicsKeyTrackReverse, Osc2HarmonicsKeyTrackShape, Osc2NoteDetune, Osc2FineDetune,
    Osc2BendRange, Osc2MonophonicPortamento, Osc2Mono, Osc2Retrigger,
    Osc2VibDelay, Osc2VibRate, Osc2VibAmt, Osc2TransientsAttack,
    Osc2TransientsDecay, Osc2TransientsAmt, Osc2PostFltCutoff, Osc2PostFltRes,
    Osc2PostFltTrackShape, Osc2RvbSize, Osc2RvbWidth, Osc2RvbDamp,
    Osc2RvbMix, Osc2ChorusRate1, Osc2ChorusRate2, Osc2ChorusDepth,
    Osc2ChorusIntens, Osc2ChorusDryWet, Osc2ChorusOn, Osc2Vol,
    Osc2Pan, Osc2LowerRange, Osc2UpperRange,
    // first arpeggiator: settings, then gate positions 1 to 16
    Arpeg1Octave, Arpeg1Direction, Arpeg1ClockDivide, Arpeg1GateOnoff, Arpeg1Latch,
    Arpeg1GatePosition1, Arpeg1GatePosition2, Arpeg1GatePosition3, Arpeg1GatePosition4,
    Arpeg1GatePosition5, Arpeg1GatePosition6, Arpeg1GatePosition7, Arpeg1GatePosition8,
    Arpeg1GatePosition9, Arpeg1GatePosition10, Arpeg1GatePosition11, Arpeg1GatePosition12,
    Arpeg1GatePosition13, Arpeg1GatePosition14, Arpeg1GatePosition15, Arpeg1GatePosition16,
    // second arpeggiator, laid out like the first
    Arpeg2Octave, Arpeg2Direction, Arpeg2ClockDivide, Arpeg2GateOnOff, Arpeg2Latch,
    Arpeg2GatePosition1, Arpeg2GatePosition2, Arpeg2GatePosition3, Arpeg2GatePosition4,
    Arpeg2GatePosition5, Arpeg2GatePosition6, Arpeg2GatePosition7, Arpeg2GatePosition8,
    Arpeg2GatePosition9, Arpeg2GatePosition10, Arpeg2GatePosition11, Arpeg2GatePosition12,
    Arpeg2GatePosition13, Arpeg2GatePosition14, Arpeg2GatePosition15, Arpeg2GatePosition16,
    count
};

static_assert (count == 132, "132 parameters have a role");

inline constexpr int firstArpSlot = Arpeg1Octave;
inline constexpr int arpSlotCount = Arpeg2Octave - Arpeg1Octave;
} // namespace Role

// The parameter index that each role reads. Every slot holds a distinct,
// valid index; the 18 parameters without a role have no slot.
struct ParamIds
{
    std::array<int, Role::count> slots {};

    int operator[] (int slot) const noexcept { return slots[(size_t) slot]; }
};

// The role table, built on first use from any thread and read without
// locking afterwards.
const ParamIds& ids();

// Resolves every slot by its parameter's name.
ParamIds build();

// Index of the parameter named exactly `name` (case-sensitive), or -1.
int require (const juce::String& name);
} // namespace Dulo
