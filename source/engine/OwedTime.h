#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Dulo
{
// Time owed to a part at rest (a sleeping chain, the unread modulation): the
// samples that have passed under one set of the settings that move its
// clocks on. They are paid in one step, by a call that moves the part on by
// that many samples at those settings, when the settings change, before
// the part is used again, and whenever `limit` samples are owed, which
// bounds what one payment costs. Moving on by a then b samples at the same
// settings is moving on by a + b, so the part ends where it would have.
template <typename Settings>
struct OwedTime
{
    static_assert (std::is_trivially_copyable_v<Settings>);
    static constexpr int limit = 1 << 16;

    Settings settings {};
    int samples = 0;

    // numSamples more at the settings `now`.
    template <typename Pay>
    void add (const Settings& now, int numSamples, Pay&& pay)
    {
        if (samples > 0 && (std::memcmp (&now, &settings, sizeof now) != 0 || samples >= limit))
            settle (pay);
        settings = now;
        samples += numSamples;
    }

    // numSamples more at the settings owed already, for a caller that knows
    // they are the present ones: as add, without comparing them. Nothing
    // owed, the settings are not known, and nothing is added (false).
    template <typename Pay>
    bool addAtOwedSettings (int numSamples, Pay&& pay)
    {
        if (samples == 0)
            return false;
        if (samples >= limit)
            settle (pay);
        samples += numSamples;
        return true;
    }

    template <typename Pay>
    void settle (Pay&& pay)
    {
        if (samples > 0)
            pay (settings, samples);
        samples = 0;
    }
};
} // namespace Dulo
