#pragma once

#include "Octet.h"
#include "Quad.h"
#include "WaveBank.h"

#include <cstdint>

namespace Dulo
{
// Lanes of wave reads (four in a Quad, eight in an Octet), each lane from
// its own wave-table level and the next one, crossfaded by its own amount.
// Each lane reads at a phase plus a modulation in cycles: the offset
// phase's fraction (floor as the truncation, one less where it rounded up,
// any value outside [0, 1) as 0), its table position, the lane's two table
// samples read as one pair, interpolated and, where its crossfade is above
// zero, crossfaded.
template <typename Lanes>
struct PluckWave
{
    static constexpr int width = laneCount<Lanes>;

    const float* table[width];
    const float* nextTable[width];
    Lanes crossfade;

    Lanes read (Lanes phases, Lanes modulation) const noexcept
    {
        using Ints = decltype (phases < phases);
        const Lanes q = phases + modulation;
        const Lanes truncated = floatLanes<Lanes> (truncateLanes (q));
        const Lanes below = truncated - (Lanes) ((Ints) splatLanes<Lanes> (1.0f) & (truncated > q));
        // Adding zero turns the -0 of -0 minus its truncation into floor's +0.
        const Lanes u = (q - below) + 0.0f;
        const Lanes position = (Lanes) ((Ints) (u * (float) WaveBank::cycleLength) & ((u >= 0.0f) & (u < 1.0f)));
        const Lanes last = splatLanes<Lanes> ((float) WaveBank::cycleLength - 1.0f);
        const Ints index = truncateLanes (position < last ? position : last);
        const Lanes frac = position - floatLanes<Lanes> (index);
        uint32_t offsets[width];
        storeLanes (index, offsets);

        Lanes s = interpolate (table, offsets, frac);
        const Ints fading = crossfade > 0.0f;
        if (anyLane (fading))
        {
            const Lanes high = interpolate (nextTable, offsets, frac);
            s = fading ? s + (high - s) * crossfade : s;
        }
        return s;
    }

private:
    // Each lane between tables[k][offsets[k]] and the sample after it.
    static Lanes interpolate (const float* const (&tables)[width], const uint32_t (&offsets)[width],
                              Lanes frac) noexcept
    {
        const float* from[width];
        for (int k = 0; k < width; ++k)
            from[k] = tables[k] + offsets[k];
        Lanes first, second;
        neighbours (from, first, second);
        return first + frac * (second - first);
    }

    static void neighbours (const float* const (&from)[4], Quad& first, Quad& second) noexcept
    {
        const auto pairs = loadNeighbours (from[0], from[1], from[2], from[3]);
        first = pairs.first;
        second = pairs.second;
    }

    static void neighbours (const float* const (&from)[8], Octet& first, Octet& second) noexcept
    {
        loadNeighbours (from, first, second);
    }
};
} // namespace Dulo
