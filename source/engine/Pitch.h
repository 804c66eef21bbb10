#pragma once

#include "Exp2.h"

namespace Dulo
{
// Pitches are octave numbers on which 5.0 is A4 at 440 Hz. Arpeggiator notes
// carry +128 inside the voice pools and sound as note & 127.
inline float notePitch (int note) noexcept
{
    return (float) ((note & 127) - 69) / 12.0f + 5.0f;
}

inline float pitchHz (float pitch) noexcept
{
    return (float) exp2Double ((double) (pitch - 5.0f)) * 440.0f;
}

// Voices recompute pitch, increments, wave level and filter coefficients on
// the first sample of every period of this many samples.
inline constexpr int controlPeriod = 16;

// The processor renders in slices of this many samples, and a note sounds
// for at least one of them before its release begins.
inline constexpr int subBlock = 32;
} // namespace Dulo
