#pragma once

#include "Octet.h"
#include "PluckWave.h"
#include "Quad.h"
#include "Svf.h"

#include <algorithm>
#include <cstdint>

namespace Dulo
{
// The stages after the string of several Pluck voices side by side, one
// voice in each lane of a register (four in a Quad, eight in an Octet), over
// a chunk of up to `pluckChunk` samples: the band-pass (when on), the
// modulation depth * (string + harmonics term), the wave read at the phase
// so offset (the phase ramp stepping unmodulated, wrapping once past 1),
// sign * wave * amp * gain * 0.1 through the low-pass. The filters run in
// svfStep's folded form, the same states and outputs as Svf::process bit for
// bit down to the float's floor (see svfStep). Each lane's operations are
// the ones a voice alone would run, in the same order, so a voice renders
// the same in any lane beside any others; side by side, one voice's
// recursion steps hide another's latency.
//
// A voice's chunk is a run of stretches, each starting with its settings
// (the filters' tunings, the wave levels, depth, gain, phase increment) and
// maybe a restart that silences the filters. The lanes run from one
// stretch start of any lane to the next; a lane whose voice ended (or has no
// voice) runs on zero inputs, its outputs unused.
inline constexpr int pluckChunk = 64;
inline constexpr int pluckLanes = 8;

struct PluckStretch
{
    int32_t from;
    bool restart;
    float preA1, preA2, preA3, preHalfK; // folded: 2 a1, 2 a2, 2 a3, k / 2
    float postA1, postA2, postA3;
    float depth;
    float gain;
    float increment;
    float crossfade;
    const float* table;
    const float* nextTable;
};

// Filter states and the last step's input and doubled outputs.
struct PluckFilterState
{
    float ic1, ic2, in, twiceBand, twiceLow;
};

// One lane's chunk: its stretches, its output gains, where it starts and
// where it ends (`length` samples rendered).
struct PluckLane
{
    PluckStretch stretches[pluckChunk];
    int numStretches = 0;
    int length = 0;
    float gains[pluckChunk];
    PluckFilterState pre, post;
    float phase = 0.0f;
};

// The chunk's per-sample inputs and outputs, lane-interleaved: sample n of
// lane l at n * width + l.
struct PluckChunk
{
    alignas (32) float string[pluckChunk * pluckLanes];
    alignas (32) float term[pluckChunk * pluckLanes];
    alignas (32) float amp[pluckChunk * pluckLanes];
    alignas (32) float out[pluckChunk * pluckLanes];
    PluckLane lanes[pluckLanes];
};

template <typename Lanes>
struct PluckLaneRun
{
    static constexpr int width = laneCount<Lanes>;

    Lanes preIc1 {}, preIc2 {}, postIc1 {}, postIc2 {}, phase {};
    Lanes preIn {}, preBand {}, preLow {}, postIn {}, postBand {}, postLow {};
    Lanes preA1 {}, preA2 {}, preA3 {}, preHalfK {}, postA1 {}, postA2 {}, postA3 {};
    Lanes depth {}, gain {}, increment {};
    PluckWave<Lanes> wave;
    float sign;

    // Runs `length` samples of the chunk's first `used` lanes (the rest
    // idle, reading `idleTable`), each from its start state to its end, which
    // it leaves in the lane.
    template <bool preFiltered>
    void run (PluckChunk& c, int used, int length, const float* idleTable) noexcept
    {
        for (int l = 0; l < width; ++l)
        {
            wave.table[l] = wave.nextTable[l] = idleTable;
            if (l < used)
                start (c.lanes[l], l);
        }
        wave.crossfade = Lanes {};

        int cursor[width] {};
        for (int n = 0; n < length;)
        {
            int next = length;
            for (int l = 0; l < used; ++l)
            {
                PluckLane& lane = c.lanes[l];
                if (cursor[l] < lane.numStretches && lane.stretches[cursor[l]].from == n)
                    apply (lane.stretches[cursor[l]++], l);
                if (n == lane.length)
                    finish (lane, l);
                if (cursor[l] < lane.numStretches)
                    next = std::min (next, (int) lane.stretches[cursor[l]].from);
                if (n < lane.length)
                    next = std::min (next, lane.length);
            }
            samples<preFiltered> (c, n, next);
            n = next;
        }
        for (int l = 0; l < used; ++l)
            if (c.lanes[l].length == length)
                finish (c.lanes[l], l);
    }

private:
    void start (const PluckLane& lane, int l) noexcept
    {
        preIc1[l] = lane.pre.ic1;
        preIc2[l] = lane.pre.ic2;
        postIc1[l] = lane.post.ic1;
        postIc2[l] = lane.post.ic2;
        phase[l] = lane.phase;
    }

    void apply (const PluckStretch& s, int l) noexcept
    {
        if (s.restart)
            preIc1[l] = preIc2[l] = postIc1[l] = postIc2[l] = 0.0f;
        preA1[l] = s.preA1;
        preA2[l] = s.preA2;
        preA3[l] = s.preA3;
        preHalfK[l] = s.preHalfK;
        postA1[l] = s.postA1;
        postA2[l] = s.postA2;
        postA3[l] = s.postA3;
        depth[l] = s.depth;
        gain[l] = s.gain;
        increment[l] = s.increment;
        wave.crossfade[l] = s.crossfade;
        wave.table[l] = s.table;
        wave.nextTable[l] = s.nextTable;
    }

    void finish (PluckLane& lane, int l) const noexcept
    {
        lane.pre = { preIc1[l], preIc2[l], preIn[l], preBand[l], preLow[l] };
        lane.post = { postIc1[l], postIc2[l], postIn[l], postBand[l], postLow[l] };
        lane.phase = phase[l];
    }

    // The lanes' states held in locals across the samples, where no store to
    // the chunk can reach them.
    template <bool preFiltered>
    void samples (PluckChunk& c, int from, int to) noexcept
    {
        Lanes pre1 = preIc1, pre2 = preIc2, post1 = postIc1, post2 = postIc2, p = phase;
        Lanes x {}, band {}, low {}, in {}, outBand {}, outLow {};
        const Lanes a1 = preA1, a2 = preA2, a3 = preA3, halfK = preHalfK;
        const Lanes b1 = postA1, b2 = postA2, b3 = postA3, d = depth, g = gain, step = increment;
        const PluckWave<Lanes> w = wave;
        for (int n = from; n < to; ++n)
        {
            Lanes term, amp;
            std::memcpy (&x, c.string + n * width, sizeof x);
            std::memcpy (&term, c.term + n * width, sizeof term);
            std::memcpy (&amp, c.amp + n * width, sizeof amp);
            Lanes modulated = x;
            if constexpr (preFiltered)
            {
                const auto out = svfStep<true> (a1, a2, a3, pre1, pre2, x);
                band = out.band;
                low = out.low;
                modulated = halfK * out.band;
            }
            const Lanes read = w.read (p, d * (modulated + term));
            p = p + step;
            p = p >= 1.0f ? p - 1.0f : p;
            in = sign * read * amp * g * 0.1f;
            const auto out = svfStep<true> (b1, b2, b3, post1, post2, in);
            outBand = out.band;
            outLow = out.low;
            const Lanes y = 0.5f * out.low;
            std::memcpy (c.out + n * width, &y, sizeof y);
        }
        if (to > from)
        {
            preIc1 = pre1;
            preIc2 = pre2;
            postIc1 = post1;
            postIc2 = post2;
            phase = p;
            if constexpr (preFiltered)
            {
                preIn = x;
                preBand = band;
                preLow = low;
            }
            postIn = in;
            postBand = outBand;
            postLow = outLow;
        }
    }
};
} // namespace Dulo
