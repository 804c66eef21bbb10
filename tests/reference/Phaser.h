#pragma once

#include "engine/Phase.h"
#include "engine/Phaser.h"

#include <algorithm>
#include <cmath>

namespace Dulo::Reference
{
// One sample through the phaser's four all-passes on its current
// coefficients and states, without the LFO or the mix.
inline float allpassChain (Phaser& phaser, float x) noexcept
{
    return Phaser::allpassStages (phaser.coef, phaser.state, x);
}

// The coefficients for the phaser's current LFO phase, its sine the
// library's own.
inline void updateCoefficients (Phaser& phaser, float width, float modAmount) noexcept
{
    phaser.coefficients (std::sin (Phaser::lfoAngle * phaser.phase), width, modAmount, phaser.coef);
}

// Phaser::process a stretch at a time: the coefficients taken on the
// stretch's first sample, then each of its samples through the stages with
// the LFO moved on by one.
inline void processPhaser (Phaser& phaser, float* samples, int numSamples, float rate, float width, float modAmount,
                           float amount) noexcept
{
    const float step = phaser.increment (rate);
    const float wet = 0.1f * amount;
    for (int start = 0; start < numSamples; start += controlPeriod)
    {
        updateCoefficients (phaser, width, modAmount);
        for (int i = start; i < std::min (start + controlPeriod, numSamples); ++i)
        {
            advancePhase (phaser.phase, step);
            samples[i] += wet * allpassChain (phaser, samples[i]);
        }
    }
}
} // namespace Dulo::Reference
