#pragma once

#include <cmath>

namespace Dulo
{
// An oscillator's phase runs in cycles, 0 <= phase < 1. An increment of a
// whole cycle or more sounds the same as its fraction, so only the fraction
// is kept: one wrap per sample then holds the phase in [0, 1) at any pitch.
// A non-finite increment stops the oscillator. An increment already in
// [0, 1) is its own fraction.
inline float wrappedIncrement (float increment) noexcept
{
    if (increment >= 0.0f && increment < 1.0f)
        return increment;
    const float fraction = increment - std::floor (increment);
    return fraction >= 0.0f && fraction < 1.0f ? fraction : 0.0f;
}

// One sample's step of a phase in cycles: past 1 it wraps back once, which
// holds it in [0, 1) for an increment in [0, 1).
inline void advancePhase (float& phase, float increment) noexcept
{
    phase += increment;
    if (phase >= 1.0f)
        phase -= 1.0f;
}
} // namespace Dulo
