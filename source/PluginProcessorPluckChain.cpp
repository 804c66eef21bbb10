#include "PluginProcessor.h"
#include "engine/ReverbSettings.h"
#include "ParamsRoles.h"

#include <cmath>

namespace Role = Dulo::Role;

// The Pluck bus through the chorus (fxScratch 0 and 1 hold its taps, 2 and 3
// its stereo output) and the reverb, then added into the output at level
// 0.02 x Osc2Vol, panned linearly (10 is fully left).
void DuloProcessor::runPluckChain (juce::AudioBuffer<float>& out, int numSamples) noexcept
{
    const float* dry = pluckBus.getReadPointer (0);
    float* const* fx = fxScratch.getArrayOfWritePointers();

    if (param (Role::Osc2ChorusOn) >= 5.0f)
    {
        const Dulo::Chorus::Settings settings { param (Role::Osc2ChorusRate1), param (Role::Osc2ChorusRate2),
                                                param (Role::Osc2ChorusDepth), param (Role::Osc2ChorusIntens),
                                                param (Role::Osc2ChorusDryWet) };
        chorus.process (dry, fx[0], fx[1], fx[2], fx[3], numSamples, settings);
    }
    else
    {
        Dulo::Chorus::bypass (dry, fx[2], fx[3], numSamples);
    }

    reverbPluck.setParameters (Dulo::reverbSettings (param (Role::Osc2RvbSize), param (Role::Osc2RvbDamp),
                                                     param (Role::Osc2RvbWidth), param (Role::Osc2RvbMix)));
    reverbPluck.processStereo (fx[2], fx[3], numSamples);

    const float level = 0.02f * param (Role::Osc2Vol);
    const float pan = 0.1f * param (Role::Osc2Pan);
    juce::FloatVectorOperations::addWithMultiply (out.getWritePointer (0), fx[2], level * pan, numSamples);
    juce::FloatVectorOperations::addWithMultiply (out.getWritePointer (1), fx[3], level * (1.0f - pan), numSamples);
}
