#pragma once

#include "Quad.h"
#include "WaveBank.h"

namespace Dulo
{
// A wave-table level and the next one, crossfaded. Four lanes read at a
// phase plus a modulation in cycles: the offset phase's fraction (floor as
// the truncation, one less where it rounded up, any value outside [0, 1)
// as 0), its table position, each lane's two table samples read as one
// pair, interpolated and crossfaded.
struct PluckWave
{
    const float* table;
    const float* nextTable;
    float crossfade;

    Quad read (Quad phases, Quad modulation) const noexcept
    {
        const Quad q = phases + modulation;
        const Quad truncated = toFloats (truncateToInts (q));
        const Quad below = truncated - (Quad) ((QuadInts) (Quad {} + 1.0f) & (truncated > q));
        // Adding zero turns the -0 of -0 minus its truncation into floor's +0.
        const Quad u = (q - below) + 0.0f;
        const Quad position = (Quad) ((QuadInts) (u * (float) WaveBank::cycleLength) & ((u >= 0.0f) & (u < 1.0f)));
        const Quad last = Quad {} + ((float) WaveBank::cycleLength - 1.0f);
        const QuadInts index = truncateToInts (position < last ? position : last);
        const Quad frac = position - toFloats (index);

        Quad s = WaveBank::interpolateLanes (table, index, frac);
        if (crossfade > 0.0f)
        {
            const Quad high = WaveBank::interpolateLanes (nextTable, index, frac);
            s = s + (high - s) * crossfade;
        }
        return s;
    }
};
} // namespace Dulo
