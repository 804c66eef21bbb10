#include "PluginProcessor.h"
#include "engine/ReverbSettings.h"
#include "ParamsRoles.h"

#include <algorithm>
#include <cmath>

namespace Role = Dulo::Role;

// The Pluck bus through the chorus (fxScratch 0 and 1 hold its taps, 2 and 3
// its stereo output) and the reverb, then added into the output at level
// 0.02 x Osc2Vol, panned linearly (10 is fully left).
void DuloProcessor::runPluckChain (juce::AudioBuffer<float>& out, int numSamples) noexcept
{
    const float* dry = pluckBus.getReadPointer (0);
    float* const* fx = fxScratch.getArrayOfWritePointers();

    if (const auto settings = chorusSettings())
        chorus.process (dry, fx[0], fx[1], fx[2], fx[3], numSamples, *settings);
    else
        Dulo::Chorus::bypass (dry, fx[2], fx[3], numSamples);

    reverbPluck.setParameters (pluckClocks().reverb());
    reverbPluck.processStereo (fx[2], fx[3], numSamples);

    const float level = 0.02f * param (Role::Osc2Vol);
    const float pan = 0.1f * param (Role::Osc2Pan);
    juce::FloatVectorOperations::addWithMultiply (out.getWritePointer (0), fx[2], level * pan, numSamples);
    juce::FloatVectorOperations::addWithMultiply (out.getWritePointer (1), fx[3], level * (1.0f - pan), numSamples);
}

DuloProcessor::PluckClocks DuloProcessor::pluckClocks() const noexcept
{
    return { param (Role::Osc2ChorusOn), param (Role::Osc2ChorusRate1), param (Role::Osc2ChorusRate2),
             param (Role::Osc2RvbSize), param (Role::Osc2RvbDamp), param (Role::Osc2RvbWidth),
             param (Role::Osc2RvbMix) };
}

// Time the sleeping chain owes: the chorus LFOs (while it is on) and the
// reverb's glides move on.
void DuloProcessor::restPluckChain (const PluckClocks& clocks, int numSamples) noexcept
{
    if (clocks.chorusIsOn())
        chorus.rest (numSamples, { clocks.chorusRate1, clocks.chorusRate2 });
    reverbPluck.setParameters (clocks.reverb());
    reverbPluck.rest (numSamples);
}

// A switched-off chorus holds its line as it was, silent or not: it is not
// part of what the chain sounds, and falling asleep clears it too.
Dulo::ChainSleep::Peaks DuloProcessor::pluckChainPeaks() const noexcept
{
    return { std::max (busDc.peak (1), chorusSettings() ? chorus.peak() : 0.0f), reverbPluck.peak() };
}

void DuloProcessor::clearPluckChain() noexcept
{
    busDc.clear (1);
    chorus.clear();
    reverbPluck.reset();
}

// The chorus's settings while it is switched on.
std::optional<Dulo::Chorus::Settings> DuloProcessor::chorusSettings() const noexcept
{
    if (! pluckClocks().chorusIsOn())
        return std::nullopt;
    return Dulo::Chorus::Settings { param (Role::Osc2ChorusRate1), param (Role::Osc2ChorusRate2),
                                    param (Role::Osc2ChorusDepth), param (Role::Osc2ChorusIntens),
                                    param (Role::Osc2ChorusDryWet) };
}
