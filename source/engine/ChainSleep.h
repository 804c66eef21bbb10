#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Dulo
{
// An effect chain sleeps once its engine has stopped sounding and its state
// has died away: every value of its delay lines, filter and feedback states
// at most `silence`, 2^-30 (about -180 dB, 36 dB under the 24-bit floor),
// and every value of its reverb at most `reverbResidue`, 2^-16. The reverbs'
// denormal guard ((x + 0.1) - 0.1) rounds their values to multiples of
// 2^-27, where a long reverb's loops go round for ever with values of up to
// about 7e-6 and put out about 1e-6 (-120 dB); the looser bound lets such
// a residue end. The state is looked at once the engine has been silent
// for `checkInterval` samples (longer than any reverb loop at 192 kHz) and
// every interval after while it still rings.
//
// Asleep, the state is cleared, the chain computes nothing and adds exact
// zeros; only its time moves on (LFO phases, write positions, gliding
// settings), exactly as it would have, so that it wakes where it would
// have been when a voice of its engine sounds again.
struct ChainSleep
{
    static constexpr float silence = 0x1p-30f;
    static constexpr float reverbResidue = 0x1p-16f;
    static constexpr int checkInterval = 8192;

    // The largest magnitudes in a chain's state.
    struct Peaks
    {
        float lines;
        float reverb;
    };

    bool asleep = false;
    int silentFor = 0;

    // Whether the chain runs this block; a sounding engine wakes it.
    bool runs (bool engineSounded) noexcept
    {
        if (engineSounded)
        {
            asleep = false;
            silentFor = 0;
        }
        return ! asleep;
    }

    // After a block the chain ran: whether it falls asleep now. `peaks`
    // looks at its state; it is called only when due.
    template <typename StatePeaks>
    bool fallsAsleep (bool engineSounded, int numSamples, StatePeaks&& peaks)
    {
        silentFor = engineSounded ? 0 : silentFor + numSamples;
        if (silentFor < checkInterval)
            return false;
        silentFor = 0;
        const Peaks now = peaks();
        asleep = now.lines <= silence && now.reverb <= reverbResidue;
        return asleep;
    }
};

// The largest magnitude among the values, infinite where one is not finite;
// found on the bit patterns (a float's magnitude orders as its bits do, and
// NaN's bits exceed infinity's), which vectorises.
inline float peakOf (const float* values, size_t count) noexcept
{
    int32_t largest = 0;
    for (size_t i = 0; i < count; ++i)
    {
        int32_t bits;
        std::memcpy (&bits, values + i, sizeof bits);
        largest = std::max (largest, bits & 0x7fffffff);
    }
    largest = std::min (largest, (int32_t) 0x7f800000);
    float peak;
    std::memcpy (&peak, &largest, sizeof peak);
    return peak;
}

inline float peakOf (const std::vector<float>& values) noexcept
{
    return peakOf (values.data(), values.size());
}

inline float peakOf (float value) noexcept
{
    return peakOf (&value, 1);
}
} // namespace Dulo
