#pragma once

#include "Phase.h"
#include "PluckLanes.h"
#include "PluckWave.h"
#include "Quad.h"
#include "SvfFolded.h"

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
// while the filters step sample by sample in their folded form; the
// next group's band-pass comes before this group's low-pass, so the two
// recursions run side by side. A short last group of a stretch reads its
// other lanes from the samples after it (the chunk's padding past its end)
// and writes theirs over them, before the next stretch writes its own.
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
    template <bool preFiltered>
    void stretch (PluckChunk& c, const PluckStretch& s, int from, int to) const noexcept
    {
        PluckLane& lane = c.lanes[0];
        SvfFolded pre (s.preA1, s.preA2, s.preA3, s.preHalfK, lane.pre.ic1, lane.pre.ic2);
        pre.in = lane.pre.in;
        pre.twice = { lane.pre.twiceBand, lane.pre.twiceLow };
        SvfFolded post (s.postA1, s.postA2, s.postA3, 0.0f, lane.post.ic1, lane.post.ic2);
        float phase = lane.phase;
        PluckWave<Quad> wave;
        std::fill (std::begin (wave.table), std::end (wave.table), s.table);
        std::fill (std::begin (wave.nextTable), std::end (wave.nextTable), s.nextTable);
        wave.crossfade = splat (s.crossfade);
        const float increment = s.increment, depth = s.depth, gain = s.gain;

        const auto band = [&pre] (float x) {
            if constexpr (! preFiltered)
                return x;
            pre.process (x);
            return pre.normalisedBand();
        };
        // Whole groups step the filters without a count, so each step stays
        // a plain chain of scalar operations.
        const auto bandGroup = [&] (int n) {
            const float* string = c.string + n;
            if (n + 4 <= to)
            {
                const float x0 = band (string[0]);
                const float x1 = band (string[1]);
                const float x2 = band (string[2]);
                return Quad { x0, x1, x2, band (string[3]) };
            }
            Quad x = loadQuad (string);
            for (int k = 0; k < to - n; ++k)
                x[k] = band (x[k]);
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
                advancePhase (phase, increment);
            }
            const Quad read = wave.read (phases, depth * (x + loadQuad (c.term + n)));
            const Quad input = sign * read * loadQuad (c.amp + n) * gain * 0.1f;
            if (n + 4 < to)
                x = bandGroup (n + 4);
            Quad y {};
            if (count == 4)
            {
                post.process (input[0]);
                const float y0 = post.low();
                post.process (input[1]);
                const float y1 = post.low();
                post.process (input[2]);
                const float y2 = post.low();
                post.process (input[3]);
                y = Quad { y0, y1, y2, post.low() };
            }
            for (int k = 0; count < 4 && k < count; ++k)
            {
                post.process (input[k]);
                y[k] = post.low();
            }
            storeQuad (c.out + n, y);
        }
        lane.pre = { pre.ic1, pre.ic2, pre.in, pre.twice.band, pre.twice.low };
        lane.post = { post.ic1, post.ic2, post.in, post.twice.band, post.twice.low };
        lane.phase = phase;
    }
};
} // namespace Dulo
