#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace Dulo
{
// Both engines' reverb controls: room size, damping and width on a 0..10
// scale, and a mix whose m = clamp (0.1 (mix + 5), 0, 1) sets wet = 0.5 m
// and dry = 1 - 0.6 m.
inline juce::Reverb::Parameters reverbSettings (float size, float damping, float width, float mix) noexcept
{
    const float m = juce::jlimit (0.0f, 1.0f, 0.1f * (mix + 5.0f));
    juce::Reverb::Parameters p;
    p.roomSize = 0.1f * size;
    p.damping = 0.1f * damping;
    p.wetLevel = 0.5f * m;
    p.dryLevel = 1.0f - 0.6f * m;
    p.width = 0.1f * width;
    p.freezeMode = 0.0f;
    return p;
}
} // namespace Dulo
