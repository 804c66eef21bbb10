#include "ParamsRoles.h"

#include "Params.h"

namespace Dulo
{
namespace
{
// Names of the slots before the arpeggiators; the arpeggiator slots' names
// are composed in build().
constexpr const char* engineSlotNames[Role::firstArpSlot] = {
    "Osc1DetuneWidth",
    "Osc1WaveMovement",
    "Osc1DetuneAmt",
    "Osc1NoiseTone",
    "Osc1NoiseAmt",
    "Osc1Attack",
    "Osc1Decay",
    "Osc1Sustain",
    "Osc1Release",
    "Osc1VibDelay",
    "Osc1VibRate",
    "Osc1VibAmt",
    "Osc1WaveType",
    "Osc1Octave",
    "Osc1Velocity",
    "Osc1Volume",
    "Osc1MonophonicPortamento",
    "Osc1BendRange",
    "Osc1MonoPoly",
    "Osc1MonoRetrigger",
    "Osc1Lowpass",
    "Osc1Hipass",
    "Osc1EchoDelay",
    "Osc1EchoRepeat",
    "Osc1EchoAmt",
    "Osc1EnsembleRate1",
    "Osc1EnsembleRate2",
    "Osc1EnsembleAmt",
    "Osc1RvbSize",
    "Osc1RvbWidth",
    "Osc1Rvb-Damp",
    "Osc1RvbAmt",
    "Osc1PhaseRate",
    "Osc1PhaseModAmt",
    "Osc1PhaseWidth",
    "Osc1PhaseAmt",
    "Osc1Pan",
    "Osc1LowerRange",
    "Osc1UpperRange",
    "Osc2AliasAmt",
    "Osc2BasePitch",
    "Osc2HarshTone",
    "Osc2NoteSwell",
    "Osc2WaveType",
    "Osc2PreFltCutoff",
    "Osc2PreFltRes",
    "Osc2PreFltEnvAmt",
    "Osc2PreFltOn",
    "Osc2EnvelopeDelay",
    "Osc2Attack",
    "Osc2Decay",
    "Osc2Sustain",
    "Osc2Release",
    "Osc2VelocitytoTone",
    "Osc2VelocitytoVolume",
    "Osc2HarmonicsPitch",
    "Osc2HarmonicsAmt",
    "Osc2HarmonicsKeyFollow",
    "Osc2HarmonicsLength",
    "Osc2HarmonicsKeyTrackReverse",
    "Osc2HarmonicsKeyTrackShape",
    "Osc2NoteDetune",
    "Osc2FineDetune",
    "Osc2BendRange",
    "Osc2MonophonicPortamento",
    "Osc2Mono",
    "Osc2Retrigger",
    "Osc2VibDelay",
    "Osc2VibRate",
    "Osc2VibAmt",
    "Osc2TransientsAttack",
    "Osc2TransientsDecay",
    "Osc2TransientsAmt",
    "Osc2PostFltCutoff",
    "Osc2PostFltRes",
    "Osc2PostFltTrackShape",
    "Osc2Rvb-Size",
    "Osc2Rvb-Width",
    "Osc2Rvb-Damp",
    "Osc2Rvb-Mix",
    "Osc2ChorusRate-1",
    "Osc2ChorusRate-2",
    "Osc2ChorusDepth",
    "Osc2ChorusIntens",
    "Osc2ChorusDry/Wet",
    "Osc2ChorusOn",
    "Osc2Vol",
    "Osc2Pan",
    "Osc2LowerRange",
    "Osc2UpperRange",
};

void buildArpSlots (ParamIds& table, int arp)
{
    const juce::String prefix = arp == 0 ? "Arpeg1" : "Arpeg2";
    const juce::String gateSwitch = arp == 0 ? "GateOnoff" : "GateOnOff";
    int slot = Role::firstArpSlot + arp * Role::arpSlotCount;

    for (const auto& word : { juce::String ("Octave"), juce::String ("Direction"), juce::String ("ClockDivide"),
                               gateSwitch, juce::String ("Latch") })
        table.slots[(size_t) slot++] = require (prefix + word);

    for (int gate = 1; gate <= 16; ++gate)
        table.slots[(size_t) slot++] = require (prefix + "GatePosition" + juce::String (gate));
}
} // namespace

int require (const juce::String& name)
{
    for (int i = 0; i < numParams; ++i)
        if (name == paramDefs[(size_t) i].name)
            return i;
    return -1;
}

ParamIds build()
{
    ParamIds table;
    for (int slot = 0; slot < Role::firstArpSlot; ++slot)
        table.slots[(size_t) slot] = require (engineSlotNames[slot]);
    buildArpSlots (table, 0);
    buildArpSlots (table, 1);
    return table;
}

const ParamIds& ids()
{
    static const ParamIds table = build();
    return table;
}
} // namespace Dulo
