#pragma once

#include "engine/TavoState.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

// The block signals a Tavo voice reads, long enough for a few seconds of
// audio: white noise, and the vibrato and movement LFOs held at their
// amplitudes, 0 (none) until a test sets them: their phases stay a quarter
// cycle, where the sine is exactly 1.
struct TavoSignals
{
    std::vector<float> quarterCycles, noise;

    explicit TavoSignals (int length) : quarterCycles ((size_t) length, 0.25f), noise ((size_t) length)
    {
        juce::Random random (7);
        for (auto& x : noise)
            x = random.nextFloat() * 2.0f - 1.0f;
    }

    Dulo::TavoState state (double sampleRate)
    {
        Dulo::TavoState s;
        s.sampleRate = sampleRate;
        s.vibrato = { quarterCycles.data(), 0.0f };
        s.noise = noise.data();
        for (auto& lfo : s.movementLfo)
            lfo = { quarterCycles.data(), 0.0f };
        return s;
    }
};
