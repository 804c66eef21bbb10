#pragma once

#include "Sine.h"

#include <cstdint>

namespace Dulo
{
// A sine over a block that the voices read only at their control ticks
// (vibratos, movement LFOs): its phase at every sample and its amplitude.
// The value at sample i is amplitude x sin (2 pi phase[i]), worked out where
// it is read. With a store (`values`, and `known` holding a bit per sample,
// cleared for each block) a value is worked out once and kept for the voices
// that read it after: voices started together tick together.
struct SineSignal
{
    const float* phases = nullptr;
    float amplitude = 0.0f;
    float* values = nullptr;
    uint64_t* known = nullptr;

    float at (int i) const noexcept
    {
        if (values == nullptr)
            return valueAt (i);
        uint64_t& word = known[i >> 6];
        const uint64_t bit = (uint64_t) 1 << (i & 63);
        if ((word & bit) == 0)
        {
            values[i] = valueAt (i);
            word |= bit;
        }
        return values[i];
    }

private:
    float valueAt (int i) const noexcept { return amplitude * sinTwoPi (phases[i]); }
};

// A signal's value, given by `value`, scaled by `scale`: zero without
// working the sine out when the amplitude or the scale is zero, for the
// product is then +0 or -0, and adding either to a pitch changes no
// frequency.
template <typename Value>
float scaledValue (const SineSignal& signal, float scale, Value&& value) noexcept
{
    return signal.amplitude == 0.0f || scale == 0.0f ? 0.0f : value() * scale;
}

// The signal's value at sample i scaled as scaledValue scales it.
inline float scaledAt (const SineSignal& signal, int i, float scale) noexcept
{
    return scaledValue (signal, scale, [&]() noexcept { return signal.at (i); });
}
} // namespace Dulo
