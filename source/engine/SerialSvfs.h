#pragma once

#include "Quad.h"
#include "Svf.h"

namespace Dulo
{
// Two Svfs in series, the second filtering the first's low-pass output, as
// the lanes of one register, the second a sample behind: lanes 2 and 3 run
// the first filter on sample n, lanes 0 and 1 the second on the first's low
// of sample n - 1 (each pair alike, so one shuffle builds the next input
// from the last low and the new sample). Each lane does svfStep's plain
// operations in their order, so every state and output is a lone filter's
// bit for bit, while the two recursions share their instructions. The
// first filter takes the first sample alone, the second the last.
struct SerialSvfs
{
    Quad a1 {}, a2 {}, a3 {}, ic1 {}, ic2 {}, in {}, band {}, low {};
    float secondK = 1.0f;

    // Runs the first filter on the first sample and loads the lanes.
    void begin (Svf& first, const Svf& second, float x) noexcept
    {
        first.process (x);
        low = Quad {} + first.low;
        a1 = Quad { second.a1, second.a1, first.a1, first.a1 };
        a2 = Quad { second.a2, second.a2, first.a2, first.a2 };
        a3 = Quad { second.a3, second.a3, first.a3, first.a3 };
        ic1 = Quad { second.ic1eq, second.ic1eq, first.ic1eq, first.ic1eq };
        ic2 = Quad { second.ic2eq, second.ic2eq, first.ic2eq, first.ic2eq };
        secondK = second.k;
    }

    // Takes sample n; returns the second filter's high-pass of sample n - 1.
    float step (float x) noexcept
    {
        in = pairUp (low, Quad { x });
        const auto out = svfStep (a1, a2, a3, ic1, ic2, in);
        band = out.band;
        low = out.low;
        return in[0] - secondK * band[0] - low[0];
    }

    // Stores the lanes back after `steps` steps and returns the second
    // filter's high-pass of the last sample.
    float finish (Svf& first, Svf& second, int steps) noexcept
    {
        if (steps > 0)
        {
            first.resume (ic1[2], ic2[2], in[2], band[2], low[2]);
            second.resume (ic1[0], ic2[0], in[0], band[0], low[0]);
        }
        second.process (first.low);
        return second.high;
    }
};
} // namespace Dulo
