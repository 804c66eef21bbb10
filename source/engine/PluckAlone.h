#pragma once

#include "Phase.h"
#include "PluckLanes.h"
#include "PluckWave.h"
#include "Quad.h"
#include "Svf.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace Dulo
{
// The stages after the string of a lone Pluck voice over a chunk: the same
// stretches and operations as in PluckLanes.h, with the chunk one lane wide
// (sample n at n). Side by side with nothing, a voice's recursions would
// leave most of a register idle, so here four samples of the voice share
// the lanes of a register for the modulation, the wave read and the gains,
// while the filters step sample by sample in svfStep's folded form; the
// next group's band-pass comes before this group's low-pass, so the two
// recursions run side by side. A short last group of a stretch reads its
// other lanes from the samples after it (the chunk's padding past its end),
// and leaves their results unused.
struct PluckAlone
{
    float sign;

    template <bool preFiltered>
    void run (PluckChunk& c) noexcept
    {
        PluckLane& lane = c.lanes[0];
        for (int k = 0; k < lane.numStretches; ++k)
        {
            const PluckStretch& s = lane.stretches[k];
            const int to = k + 1 < lane.numStretches ? (int) lane.stretches[k + 1].from : lane.length;
            if (s.restart)
                lane.pre.ic1 = lane.pre.ic2 = lane.post.ic1 = lane.post.ic2 = 0.0f;
            stretch<preFiltered> (c, s, s.from, to);
        }
    }

private:
    // The filters' states and last values are held in separate locals, so
    // that each recursion keeps its own chain of scalar steps.
    template <bool preFiltered>
    void stretch (PluckChunk& c, const PluckStretch& s, int from, int to) const noexcept
    {
        PluckLane& lane = c.lanes[0];
        float pre1 = lane.pre.ic1, pre2 = lane.pre.ic2, preIn = lane.pre.in, preBand = lane.pre.twiceBand,
              preLow = lane.pre.twiceLow;
        float post1 = lane.post.ic1, post2 = lane.post.ic2, postIn = lane.post.in, postBand = lane.post.twiceBand,
              postLow = lane.post.twiceLow;
        float phase = lane.phase;
        PluckWave<Quad> wave;
        std::fill (std::begin (wave.table), std::end (wave.table), s.table);
        std::fill (std::begin (wave.nextTable), std::end (wave.nextTable), s.nextTable);
        wave.crossfade = splat (s.crossfade);
        const float preA1 = s.preA1, preA2 = s.preA2, preA3 = s.preA3, halfK = s.preHalfK;
        const float postA1 = s.postA1, postA2 = s.postA2, postA3 = s.postA3;

        const auto bandGroup = [&] (int n) {
            Quad x = loadQuad (c.string + n);
            if constexpr (preFiltered)
            {
                for (int k = 0; k < std::min (4, to - n); ++k)
                {
                    preIn = x[k];
                    const auto out = svfStep<true> (preA1, preA2, preA3, pre1, pre2, preIn);
                    preBand = out.band;
                    preLow = out.low;
                    x[k] = halfK * out.band;
                }
            }
            return x;
        };
        Quad x = bandGroup (from);
        for (int n = from; n < to; n += 4)
        {
            const int count = std::min (4, to - n);
            Quad phases {};
            for (int k = 0; k < count; ++k)
            {
                phases[k] = phase;
                advancePhase (phase, s.increment);
            }
            const Quad read = wave.read (phases, s.depth * (x + loadQuad (c.term + n)));
            const Quad input = sign * read * loadQuad (c.amp + n) * s.gain * 0.1f;
            if (n + 4 < to)
                x = bandGroup (n + 4);
            for (int k = 0; k < count; ++k)
            {
                postIn = input[k];
                const auto out = svfStep<true> (postA1, postA2, postA3, post1, post2, postIn);
                postBand = out.band;
                postLow = out.low;
                c.out[n + k] = 0.5f * out.low;
            }
        }
        lane.pre = { pre1, pre2, preIn, preBand, preLow };
        lane.post = { post1, post2, postIn, postBand, postLow };
        lane.phase = phase;
    }
};
} // namespace Dulo
