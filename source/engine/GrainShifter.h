#pragma once

#include "ChainSleep.h"
#include "DelayTap.h"
#include "PhaseJump.h"
#include "Octet.h"
#include "Quad.h"
#include "Sine.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Dulo
{
// A delay-line pitch shifter: two read taps half a grain apart, each at a
// delay of phase * grainLength + 1 samples, linearly interpolated and
// weighted by sin^2 (pi * phase) so the windows sum to 1: the second tap's
// weight, half a cycle on, is 1 minus the first one's. The phase moves by
// (1 - ratio) / grainLength per sample, so each tap reads the line ratio
// times faster than it is written and wraps while its window is at 0.
// The buffer holds the line and, past its end, a copy of its first two
// samples, so the neighbours of the line's last sample or of its size are
// read on without wrapping. GrainLanes steps four of them.
struct GrainShifter
{
    // The copies of the line's first samples past its end.
    static constexpr int32_t mirrored = 2;

    std::vector<float> buffer;
    int32_t writeIndex = 0;
    int32_t grainLength = 1;
    float phase = 0.0f;

    // Sizes the line for a 60 ms grain (at least 64 samples), clears it and
    // sets the starting window phase.
    void prepare (double sampleRate, float startPhase)
    {
        grainLength = std::max ((int32_t) (0.06 * sampleRate), (int32_t) 64);
        buffer.assign ((size_t) (2 * grainLength + 4 + mirrored), 0.0f);
        writeIndex = 0;
        phase = startPhase;
    }

    // The circular line's size, the buffer less the copies past its end.
    int32_t lineSize() const noexcept { return (int32_t) buffer.size() - mirrored; }

    // The window phase's step per sample for a pitch ratio.
    float phaseStep (float ratio) const noexcept { return (1.0f - ratio) / (float) grainLength; }

    // numSamples of silence: the window and the write position move on as
    // they would have.
    void rest (int numSamples, float ratio) noexcept
    {
        phase = PhaseJump::advance (phase, phaseStep (ratio), numSamples);
        writeIndex = positionAfter (writeIndex, numSamples, (size_t) lineSize());
    }
};

// Four sized shifters of one grain length, written in step, run as the lanes
// of a Quad: phases, windows, read positions, line indices and interpolation
// in lanes, each lane doing the operations of a lone shifter in its order, so
// it computes the same values. Over a stretch it goes chunk by chunk: every
// sample's tap positions (which depend on the phases and the write position
// alone; in the AVX2 build two samples' taps worked out together as the
// halves of eight lanes, each half stepping its phases and write position two
// samples at a time), then the chunk's inputs written into the lines (no read
// of the chunk reaches back to a place a later write of it overwrites), then
// the reads, each neighbour pair as one load (in the AVX2 build two samples'
// reads and crossfades together in eight lanes), each pair in the buffer as
// it stands, the line's first samples copied past its end; a chunk whose
// write positions all lie past the farthest reach back has no read that wraps
// below 0, and its taps are located without looking. Stages in series locate
// their chunks together. The phases and the write position live here from
// construction until store().
struct GrainLanes
{
    // Takes the shifters' state and each one's phase step (1 - ratio) / grainLength.
    GrainLanes (const std::array<GrainShifter*, 4>& shiftersToRun, const std::array<float, 4>& ratios) noexcept
        : shifters (shiftersToRun),
          writeIndex (shiftersToRun[0]->writeIndex),
          size (shiftersToRun[0]->lineSize()),
          chunkLength (std::clamp (size - shiftersToRun[0]->grainLength - 2, 1, maxChunk)),
          reach (shiftersToRun[0]->grainLength + 1),
          len ((float) shiftersToRun[0]->grainLength),
          lineSizes (splatLanes<Octet> ((float) size))
    {
        for (size_t k = 0; k < 4; ++k)
        {
            lines[k] = shifters[k]->buffer.data();
            phase[k] = shifters[k]->phase;
            step[k] = shifters[k]->phaseStep (ratios[k]);
        }
    }

    // One stage of a pair of lattices over a stretch: lanes 0 and 1 take
    // inA[n], lanes 2 and 3 inB[n]; outA[n] is the mean of lanes 0 and 1,
    // outB[n] of lanes 2 and 3. Each output may be its input (same n).
    void processPairs (const float* inA, const float* inB, float* outA, float* outB, int numSamples) noexcept
    {
        processSeries<1> ({ this }, inA, inB, outA, outB, numSamples, false);
    }

    // Stages in series over a stretch, as processPairs would run them one
    // after the other: the first on inA and inB, each later one on the
    // outputs, which hold the last stage's result. Chunk by chunk, every
    // stage's taps located together (their phases' steps independent, so
    // they overlap), then stage by stage the writes and reads. inPairs
    // locates two samples at a time in eight lanes, which pays where they
    // are one register (avx2ClonesRun()) and costs much where they are not.
    template <size_t numStages>
    static void processSeries (const std::array<GrainLanes*, numStages>& stages, const float* inA, const float* inB,
                               float* outA, float* outB, int numSamples, bool inPairs) noexcept
    {
        int chunkLength = maxChunk;
        for (const auto* stage : stages)
            chunkLength = std::min (chunkLength, stage->chunkLength);

        for (int start = 0; start < numSamples; start += chunkLength)
        {
            const int count = std::min (chunkLength, numSamples - start);
            std::array<Chunk, numStages> chunks;
            locateChunks (stages, chunks, count, inPairs);
            for (size_t s = 0; s < numStages; ++s)
            {
                auto& stage = *stages[s];
                stage.write (s == 0 ? inA + start : outA + start, s == 0 ? inB + start : outB + start, count);
                stage.readChunk (chunks[s], outA + start, outB + start, count, inPairs);
                stage.writeIndex += count;
                if (stage.writeIndex >= stage.size)
                    stage.writeIndex -= stage.size;
            }
        }
    }

    // Hands the phases and the write position back to the shifters.
    void store() const noexcept
    {
        for (size_t k = 0; k < 4; ++k)
        {
            shifters[k]->phase = phase[k];
            shifters[k]->writeIndex = writeIndex;
        }
    }

private:
    static constexpr int maxChunk = 64;

    // One sample's taps (Quad lanes) or two samples' (Octet lanes, the later
    // sample in the high half): the first one's window weight, and per tap
    // the whole part of its read position (the line's size where that
    // rounded up to it, its copy of the first sample) and the fraction
    // towards the next sample.
    template <typename Lanes>
    struct Taps
    {
        using Ints = decltype (Lanes {} < Lanes {});
        Lanes window, fraction1, fraction2;
        Ints whole1, whole2;
    };

    // A chunk's taps, a sample's values at its index in each array.
    struct Chunk
    {
        std::array<Quad, (size_t) maxChunk> window, fraction1, fraction2;
        std::array<QuadInts, (size_t) maxChunk> whole1, whole2;

        // Sample n's taps, or n's and n + 1's.
        template <typename Lanes>
        void put (int n, const Taps<Lanes>& taps) noexcept
        {
            const auto i = (size_t) n;
            std::memcpy (&window[i], &taps.window, sizeof (Lanes));
            std::memcpy (&fraction1[i], &taps.fraction1, sizeof (Lanes));
            std::memcpy (&fraction2[i], &taps.fraction2, sizeof (Lanes));
            std::memcpy (&whole1[i], &taps.whole1, sizeof (Lanes));
            std::memcpy (&whole2[i], &taps.whole2, sizeof (Lanes));
        }

        // What put stored: sample n's taps, or n's and n + 1's (the later
        // in the high half).
        template <typename Lanes>
        Taps<Lanes> at (int n) const noexcept
        {
            const auto i = (size_t) n;
            Taps<Lanes> taps;
            std::memcpy (&taps.window, &window[i], sizeof (Lanes));
            std::memcpy (&taps.fraction1, &fraction1[i], sizeof (Lanes));
            std::memcpy (&taps.fraction2, &fraction2[i], sizeof (Lanes));
            std::memcpy (&taps.whole1, &whole1[i], sizeof (Lanes));
            std::memcpy (&taps.whole2, &whole2[i], sizeof (Lanes));
            return taps;
        }
    };

    std::array<GrainShifter*, 4> shifters;
    std::array<float*, 4> lines {};
    int32_t writeIndex;
    int32_t size;
    // At most the line's size less grainLength + 2, the farthest a read
    // reaches back (grainLength + 1) with a sample to spare: a chunk's writes
    // never reach a place its earlier samples still read.
    int chunkLength;
    // The farthest a read reaches back.
    int32_t reach;
    float len;
    // Every lane the line's size.
    Octet lineSizes;
    Quad phase {}, step {};

    // p + step wrapped into range: -1 added where it reached 1, 1 where it
    // fell below 0 (the two exclude each other), else 0.
    template <typename Lanes>
    static Lanes advance (Lanes p, Lanes step) noexcept
    {
        using Ints = decltype (p < p);
        const Lanes next = p + step;
        const Ints down = (next >= 1.0f) & (Ints) splatLanes<Lanes> (-1.0f);
        const Ints up = (next < 0.0f) & (Ints) splatLanes<Lanes> (1.0f);
        return next + (Lanes) (down | up);
    }

    // Both taps at phase p1 with the write position at `position`: the
    // second tap half a cycle on, p1 + 0.5 or p1 - 0.5 (-0.5 with its sign
    // flipped where p1 + 0.5 < 1), the window sin^2 (pi p1). nearEnds as
    // for tapIndex.
    template <bool nearEnds, typename Lanes>
    Taps<Lanes> locate (Lanes p1, Lanes position) const noexcept
    {
        using Ints = typename Taps<Lanes>::Ints;
        const Ints below = (p1 + 0.5f) < 1.0f;
        const Lanes p2 = p1 + (Lanes) ((Ints) splatLanes<Lanes> (-0.5f) ^ (below & (Ints) splatLanes<Lanes> (-0.0f)));
        const Lanes w = sinPi (p1);

        Taps<Lanes> taps;
        taps.window = w * w;
        taps.whole1 = tapIndex<nearEnds> (p1, position, taps.fraction1);
        taps.whole2 = tapIndex<nearEnds> (p2, position, taps.fraction2);
        return taps;
    }

    // The first lanes of eight, as many as Lanes has.
    template <typename Lanes, typename Wide>
    static Lanes leading (const Wide& wide) noexcept
    {
        Lanes lanes;
        std::memcpy (&lanes, &wide, sizeof (Lanes));
        return lanes;
    }

    // The read position p * len + 1 samples behind `position`, wrapped into
    // the line; returns its whole part and sets the fraction. Without
    // nearEnds the position is past the farthest reach (see clearOfEnds):
    // the read position is then at least 1, so nothing wraps.
    template <bool nearEnds, typename Lanes>
    auto tapIndex (Lanes p, Lanes position, Lanes& fraction) const noexcept
    {
        using Ints = typename Taps<Lanes>::Ints;
        Lanes r = position - (p * len + 1.0f);
        if constexpr (nearEnds)
            r = r + (Lanes) ((Ints) leading<Lanes> (lineSizes) & (r < 0.0f));
        const Ints whole = truncateLanes (r);
        fraction = r - floatLanes<Lanes> (whole);
        return whole;
    }

    // Neighbour pairs at whole parts up to the line's size: each pair one
    // 64-bit load, regrouped into the earlier and the later samples.
    NeighbourLanes readAdjacent (const QuadInts& whole) const noexcept
    {
        return loadNeighbours (lines[0] + whole[0], lines[1] + whole[1], lines[2] + whole[2], lines[3] + whole[3]);
    }

    // Each tap interpolated between its pair (the earlier neighbours first1
    // and first2, the later second1 and second2), then the windowed
    // crossfade.
    template <typename Lanes>
    static Lanes mix (const Taps<Lanes>& taps, Lanes first1, Lanes second1, Lanes first2, Lanes second2) noexcept
    {
        const Lanes tap1 = first1 + taps.fraction1 * (second1 - first1);
        const Lanes tap2 = first2 + taps.fraction2 * (second2 - first2);
        const Lanes rest = 1.0f - taps.window;
        return taps.window * tap1 + rest * tap2;
    }

    static Quad mix (const Taps<Quad>& taps, NeighbourLanes pairs1, NeighbourLanes pairs2) noexcept
    {
        return mix (taps, pairs1.first, pairs1.second, pairs2.first, pairs2.second);
    }

    // mix for two samples' taps in eight lanes, each pair read as readAdjacent does.
    Octet mixPair (const Taps<Octet>& taps) const noexcept
    {
        Octet first[2], second[2];
        const OctetInts* wholes[2] = { &taps.whole1, &taps.whole2 };
        for (size_t t = 0; t < 2; ++t)
        {
            const OctetInts& whole = *wholes[t];
            const float* const from[8] = { lines[0] + whole[0], lines[1] + whole[1], lines[2] + whole[2],
                                           lines[3] + whole[3], lines[0] + whole[4], lines[1] + whole[5],
                                           lines[2] + whole[6], lines[3] + whole[7] };
            loadNeighbours (from, first[t], second[t]);
        }
        return mix (taps, first[0], second[0], first[1], second[1]);
    }

    // Lanes 0 and 1 take a[n], lanes 2 and 3 b[n], at the write position
    // onwards, wrapping at the line's end; the copies past the end follow
    // the line's first samples.
    void write (const float* a, const float* b, int count) noexcept
    {
        const int first = std::min (count, size - writeIndex);
        copyInto (writeIndex, a, b, first);
        copyInto (0, a + first, b + first, count - first);
        if (writeIndex < GrainShifter::mirrored || first < count)
            for (float* line : lines)
                std::copy (line, line + GrainShifter::mirrored, line + size);
    }

    // Eight samples of each input at a time, each stored into both its
    // lines, then the rest one by one.
    void copyInto (int32_t at, const float* a, const float* b, int count) noexcept
    {
        float* const to[4] = { lines[0] + at, lines[1] + at, lines[2] + at, lines[3] + at };
        int i = 0;
        for (; i + 8 <= count; i += 8)
        {
            Octet x, y;
            loadOctet (x, a + i);
            loadOctet (y, b + i);
            storeOctet (to[0] + i, x);
            storeOctet (to[1] + i, x);
            storeOctet (to[2] + i, y);
            storeOctet (to[3] + i, y);
        }
        for (; i < count; ++i)
        {
            to[0][i] = a[i];
            to[1][i] = a[i];
            to[2][i] = b[i];
            to[3][i] = b[i];
        }
    }

    // Where locating a chunk has got to: the phases and the write position,
    // as a float (a whole number, exact) and as an index.
    struct Cursor
    {
        Quad p, position;
        int32_t at;
    };

    // Whether the next count write positions all lie past the farthest
    // reach, grainLength + 1, and before the line's end: a read p * len + 1
    // (p at most 1) behind any of them is then at least 1, never below 0.
    bool clearOfEnds (int count) const noexcept { return writeIndex > reach && writeIndex + count <= size; }

    // Every stage's taps over the chunk, advancing the phases; the reads
    // wrapped below 0 only where some stage's chunk is not clear of the ends.
    template <size_t numStages>
    static void locateChunks (const std::array<GrainLanes*, numStages>& stages, std::array<Chunk, numStages>& chunks,
                              int count, bool inPairs) noexcept
    {
        std::array<Cursor, numStages> cursors;
        for (size_t s = 0; s < numStages; ++s)
            cursors[s] = { stages[s]->phase, splat ((float) stages[s]->writeIndex), stages[s]->writeIndex };
        const bool clear = std::all_of (stages.begin(), stages.end(),
                                        [count] (const GrainLanes* stage) { return stage->clearOfEnds (count); });
        if (clear)
            locateSamples<false> (stages, chunks, cursors, count, inPairs);
        else
            locateSamples<true> (stages, chunks, cursors, count, inPairs);
        for (size_t s = 0; s < numStages; ++s)
            stages[s]->phase = cursors[s].p;
    }

    // A sample (or in pairs, two samples, then the odd one left) of every
    // stage at a time.
    template <bool nearEnds, size_t numStages>
    static void locateSamples (const std::array<GrainLanes*, numStages>& stages, std::array<Chunk, numStages>& chunks,
                               std::array<Cursor, numStages>& cursors, int count, bool inPairs) noexcept
    {
        int n = 0;
        if (inPairs && count >= 2)
        {
            std::array<PairCursor, numStages> pairs;
            for (size_t s = 0; s < numStages; ++s)
                pairs[s] = stages[s]->pairCursor (cursors[s]);
            for (; n + 2 <= count; n += 2)
#pragma GCC unroll 4
                for (size_t s = 0; s < numStages; ++s)
                    stages[s]->template locatePair<nearEnds> (chunks[s], n, pairs[s]);
            for (size_t s = 0; s < numStages; ++s)
                cursors[s] = { lowHalf (pairs[s].p), lowHalf (pairs[s].position), pairs[s].at };
        }
        for (; n < count; ++n)
            for (size_t s = 0; s < numStages; ++s)
                stages[s]->template locateSample<nearEnds> (chunks[s], n, cursors[s]);
    }

    // Sample n's taps, then the cursor a sample on.
    template <bool nearEnds>
    void locateSample (Chunk& chunk, int n, Cursor& cursor) const noexcept
    {
        chunk.put (n, locate<nearEnds> (cursor.p, cursor.position));
        moveOn (cursor);
    }

    // A Cursor's sample (the low half) and the next one (the high half) in
    // eight lanes, each half stepped as a Cursor is, two samples at a time;
    // at is the earlier sample's index.
    struct PairCursor
    {
        Octet p, position, step;
        int32_t at;
    };

    PairCursor pairCursor (const Cursor& cursor) const noexcept
    {
        Cursor next = cursor;
        moveOn (next);
        return { joinQuads (cursor.p, next.p), joinQuads (cursor.position, next.position), joinQuads (step, step),
                 cursor.at };
    }

    // Sample n's and n + 1's taps, then the cursor two samples on.
    template <bool nearEnds>
    void locatePair (Chunk& chunk, int n, PairCursor& cursor) const noexcept
    {
        chunk.put (n, locate<nearEnds> (cursor.p, cursor.position));
        moveOnTwice (cursor);
    }

    void moveOn (Cursor& cursor) const noexcept
    {
        cursor.p = advance (cursor.p, step);
        cursor.position = cursor.position + 1.0f;
        if (++cursor.at == size)
        {
            cursor.at = 0;
            cursor.position = Quad {};
        }
    }

    // moveOn twice in each half: a position that reaches the line's size
    // (the later sample's first, where the earlier one is at its last
    // place) starts again from 0.
    void moveOnTwice (PairCursor& cursor) const noexcept
    {
        cursor.p = advance (advance (cursor.p, cursor.step), cursor.step);
        cursor.position = cursor.position + 2.0f;
        cursor.at += 2;
        if (cursor.at >= size - 1)
        {
            cursor.position = cursor.position - (Octet) ((OctetInts) lineSizes & (cursor.position >= lineSizes));
            if (cursor.at >= size)
                cursor.at -= size;
        }
    }

    // The chunk's reads and crossfades (inPairs: two samples at a time in
    // eight lanes, as far as they go).
    void readChunk (const Chunk& chunk, float* outA, float* outB, int count, bool inPairs) const noexcept
    {
        int n = 0;
        for (; inPairs && n + 2 <= count; n += 2)
        {
            emitPair (mixPair (chunk.at<Octet> (n)), outA + n, outB + n);
        }
        for (; n < count; ++n)
        {
            const auto taps = chunk.at<Quad> (n);
            emit (mix (taps, readAdjacent (taps.whole1), readAdjacent (taps.whole2)), outA + n, outB + n);
        }
    }

    // Each output the mean of its pair of lanes: y0 + y1 and y2 + y3 summed
    // in lanes 0 and 2.
    static void emit (Quad y, float* outA, float* outB) noexcept
    {
        const Quad sums = 0.5f * (y + swapNeighbours (y));
        *outA = sums[0];
        *outB = sums[2];
    }

    // emit for two samples' lanes (the later in the high half): each lane
    // beside its pair's other lane, the two samples' y0, y2 over y1, y3,
    // so that each output's two samples come out side by side.
    static void emitPair (Octet y, float* outA, float* outB) noexcept
    {
        const Octet paired = __builtin_shufflevector (y, y, 0, 4, 2, 6, 1, 5, 3, 7);
        const Quad sums = 0.5f * (lowHalf (paired) + highHalf (paired));
        std::memcpy (outA, &sums, 2 * sizeof (float));
        std::memcpy (outB, (const float*) &sums + 2, 2 * sizeof (float));
    }
};
} // namespace Dulo
