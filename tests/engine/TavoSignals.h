#pragma once

#include "engine/TavoState.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

// The block signals a Tavo voice reads, long enough for a few seconds of
// audio: no vibrato, no movement, white noise.
struct TavoSignals
{
    std::vector<float> vibrato, noise;
    std::array<std::vector<float>, 6> lfo;

    explicit TavoSignals (int length) : vibrato ((size_t) length), noise ((size_t) length)
    {
        juce::Random random (7);
        for (auto& x : noise)
            x = random.nextFloat() * 2.0f - 1.0f;
        for (auto& l : lfo)
            l.assign ((size_t) length, 0.0f);
    }

    Dulo::TavoState state (double sampleRate)
    {
        Dulo::TavoState s;
        s.sampleRate = sampleRate;
        s.vibrato = vibrato.data();
        s.noise = noise.data();
        for (size_t j = 0; j < lfo.size(); ++j)
            s.movementLfo[j] = lfo[j].data();
        return s;
    }
};
