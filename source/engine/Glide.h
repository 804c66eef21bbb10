#pragma once

#include "Pitch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Dulo
{
// The pitch a note starts from: the glide source when there is glide and a
// source (a source of -50 or below means none), else the note's own pitch.
inline float glideStart (float notePitch, float glideFrom, float portamento) noexcept
{
    return portamento > 0.0f && glideFrom > -50.0f ? glideFrom : notePitch;
}

// The factor one control period (16 samples) of a one-pole glide leaves of
// the distance to the target: exp (-period / (tau sr)), time constant
// tau = 0.01 P^2 seconds and at least 1 ms. For P > 0.
inline float glideFactor (float portamento, float sampleRate) noexcept
{
    const float tau = std::max (0.01f * (portamento * portamento), 0.001f);
    return std::exp (-(float) controlPeriod / (tau * sampleRate));
}

// One control period of the glide toward the target, given its factor.
inline float glideToward (float pitch, float targetPitch, float factor) noexcept
{
    return targetPitch + (pitch - targetPitch) * factor;
}

// A voice's glide, one control period per step, with its factor kept while
// portamento and rate stand still; no glide when P <= 0.
struct KeptGlide
{
    float factor = 0.0f;
    float portamento = std::numeric_limits<float>::quiet_NaN();
    float rate = 0.0f;

    float step (float pitch, float targetPitch, float newPortamento, float sampleRate) noexcept
    {
        if (! (newPortamento > 0.0f))
            return targetPitch;
        if (newPortamento != portamento || sampleRate != rate)
        {
            factor = glideFactor (newPortamento, sampleRate);
            portamento = newPortamento;
            rate = sampleRate;
        }
        return glideToward (pitch, targetPitch, factor);
    }
};
} // namespace Dulo
