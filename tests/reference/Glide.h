#pragma once

#include "engine/Glide.h"

namespace Dulo::Reference
{
// One control period of the glide with its factor worked out afresh each
// time (KeptGlide keeps it); no glide when P <= 0.
inline float glideStep (float pitch, float targetPitch, float portamento, float sampleRate) noexcept
{
    if (! (portamento > 0.0f))
        return targetPitch;
    return glideToward (pitch, targetPitch, glideFactor (portamento, sampleRate));
}
} // namespace Dulo::Reference
