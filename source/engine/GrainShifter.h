#pragma once

#include "Sine.h"

#include <juce_dsp/juce_dsp.h>

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Dulo
{
// A delay-line pitch shifter: two read taps half a grain apart, each at a
// delay of phase * grainLength + 1 samples, linearly interpolated and
// weighted by sin^2 (pi * phase) so the windows sum to 1: the second tap's
// weight, half a cycle on, is 1 minus the first one's. The phase moves by
// (1 - ratio) / grainLength per sample, so each tap reads the line ratio
// times faster than it is written and wraps while its window is at 0.
// GrainLanes steps four of them.
struct GrainShifter
{
    std::vector<float> buffer;
    int32_t writeIndex = 0;
    int32_t grainLength = 1;
    float phase = 0.0f;

    // Sizes the line for a 60 ms grain (at least 64 samples), clears it and
    // sets the starting window phase.
    void prepare (double sampleRate, float startPhase)
    {
        grainLength = std::max ((int32_t) (0.06 * sampleRate), (int32_t) 64);
        buffer.assign ((size_t) (2 * grainLength + 4), 0.0f);
        writeIndex = 0;
        phase = startPhase;
    }
};

// Four sized shifters of one grain length, written in step, run as the lanes
// of a SIMD register: phases, windows, read positions, line indices and
// interpolation in lanes, each lane doing the operations of a lone shifter
// in its order, so it computes the same values. Over a stretch it goes chunk
// by chunk: the chunk's inputs written into the lines first (no read of the
// chunk reaches back to a place a later write of it overwrites), then every
// sample's tap positions, then the reads, each neighbour pair as one load;
// the few samples where some pair wraps past the line's end are read again
// pair by pair. The phases and the write position live here from
// construction until store().
struct GrainLanes
{
    using Lanes = juce::dsp::SIMDRegister<float>;
    static_assert (Lanes::size() == 4, "one shifter per lane");

    // Takes the shifters' state and each one's phase step (1 - ratio) / grainLength.
    GrainLanes (const std::array<GrainShifter*, 4>& shiftersToRun, const std::array<float, 4>& ratios) noexcept
        : shifters (shiftersToRun),
          writeIndex (shiftersToRun[0]->writeIndex),
          size ((int32_t) shiftersToRun[0]->buffer.size()),
          chunkLength (std::clamp (size - shiftersToRun[0]->grainLength - 2, 1, maxChunk)),
          len ((float) shiftersToRun[0]->grainLength)
    {
        alignas (16) float phases[4];
        alignas (16) float steps[4];
        for (size_t k = 0; k < 4; ++k)
        {
            lines[k] = shifters[k]->buffer.data();
            phases[k] = shifters[k]->phase;
            steps[k] = (1.0f - ratios[k]) / len;
        }
        phase = _mm_load_ps (phases);
        step = _mm_load_ps (steps);
    }

    // Writes x[k] into line k and returns the four shifted samples.
    Lanes process (const std::array<float, 4>& x) noexcept
    {
        for (size_t k = 0; k < 4; ++k)
            lines[k][writeIndex] = x[k];

        const auto taps = locate (phase, _mm_set1_ps ((float) writeIndex));
        phase = advance (phase);
        if (++writeIndex == size)
            writeIndex = 0;

        return Lanes::fromNative (mix (taps, readWrapping (taps.whole1), readWrapping (taps.whole2)));
    }

    // One stage of a pair of lattices over a stretch: lanes 0 and 1 take
    // inA[n], lanes 2 and 3 inB[n]; outA[n] is the mean of lanes 0 and 1,
    // outB[n] of lanes 2 and 3. Each output may be its input (same n).
    void processPairs (const float* inA, const float* inB, float* outA, float* outB, int numSamples) noexcept
    {
        for (int start = 0; start < numSamples; start += chunkLength)
        {
            const int count = std::min (chunkLength, numSamples - start);
            Chunk chunk;
            write (inA + start, inB + start, count);
            locateChunk (chunk, count);
            readChunk (chunk, outA + start, outB + start, count);
            writeIndex += count;
            if (writeIndex >= size)
                writeIndex -= size;
        }
    }

    // Hands the phases and the write position back to the shifters.
    void store() const noexcept
    {
        alignas (16) float phases[4];
        _mm_store_ps (phases, phase);
        for (size_t k = 0; k < 4; ++k)
        {
            shifters[k]->phase = phases[k];
            shifters[k]->writeIndex = writeIndex;
        }
    }

private:
    static constexpr int maxChunk = 64;

    // One sample's taps: the first one's window weight, and per tap the
    // whole part of its read position (the line's size where that rounded
    // up to it) and the fraction towards the next sample.
    struct Taps
    {
        __m128 window, fraction1, fraction2;
        __m128i whole1, whole2;
    };

    // A sample where some pair wraps past the line's end, its whole parts.
    struct Wrap
    {
        int n;
        __m128i whole1, whole2;
    };

    // A chunk's taps, each whole part lowered by two where its pair wraps,
    // and the samples where some pair does.
    struct Chunk
    {
        std::array<Taps, (size_t) maxChunk> taps;
        std::array<Wrap, (size_t) maxChunk> wraps;
        int numWraps = 0;
    };

    // The earlier and the later neighbours of the four lanes' read positions.
    struct Pairs
    {
        __m128 first, second;
    };

    std::array<GrainShifter*, 4> shifters;
    std::array<float*, 4> lines {};
    int32_t writeIndex;
    int32_t size;
    // At most the line's size less grainLength + 2, the farthest a read
    // reaches back (grainLength + 1) with a sample to spare: a chunk's writes
    // never reach a place its earlier samples still read.
    int chunkLength;
    float len;
    __m128 phase, step;

    // p + step wrapped into range: -1 added where it reached 1, 1 where it
    // fell below 0 (the two exclude each other), else 0.
    __m128 advance (__m128 p) const noexcept
    {
        const auto next = _mm_add_ps (p, step);
        const auto one = _mm_set1_ps (1.0f);
        const auto down = _mm_and_ps (_mm_cmpge_ps (next, one), _mm_set1_ps (-1.0f));
        const auto up = _mm_and_ps (_mm_cmplt_ps (next, _mm_setzero_ps()), one);
        return _mm_add_ps (next, _mm_or_ps (down, up));
    }

    // Both taps at phase p1 with the write position at `position`: the
    // second tap half a cycle on, p1 + 0.5 or p1 - 0.5 (-0.5 with its sign
    // flipped where p1 + 0.5 < 1), the window sin^2 (pi p1).
    Taps locate (__m128 p1, __m128 position) const noexcept
    {
        const auto half = _mm_set1_ps (-0.5f);
        const auto below = _mm_cmplt_ps (_mm_add_ps (p1, _mm_set1_ps (0.5f)), _mm_set1_ps (1.0f));
        const auto p2 = _mm_add_ps (p1, _mm_xor_ps (half, _mm_and_ps (below, _mm_set1_ps (-0.0f))));
        const auto w = sinPi (p1);

        Taps taps;
        taps.window = _mm_mul_ps (w, w);
        taps.whole1 = tapIndex (p1, position, taps.fraction1);
        taps.whole2 = tapIndex (p2, position, taps.fraction2);
        return taps;
    }

    // The read position p * len + 1 samples behind `position`, wrapped into
    // the line; returns its whole part and sets the fraction.
    __m128i tapIndex (__m128 p, __m128 position, __m128& fraction) const noexcept
    {
        const auto sizeLanes = _mm_set1_ps ((float) size);
        auto r = _mm_sub_ps (position, _mm_add_ps (_mm_mul_ps (p, _mm_set1_ps (len)), _mm_set1_ps (1.0f)));
        r = _mm_add_ps (r, _mm_and_ps (sizeLanes, _mm_cmplt_ps (r, _mm_setzero_ps())));
        const auto whole = _mm_cvttps_epi32 (r);
        fraction = _mm_sub_ps (r, _mm_cvtepi32_ps (whole));
        return whole;
    }

    // Neighbour pairs at whole parts below the line's last sample: each pair
    // one 64-bit load, regrouped into the earlier and the later samples.
    Pairs readAdjacent (__m128i whole) const noexcept
    {
        alignas (16) int32_t at[4];
        _mm_store_si128 ((__m128i*) at, whole);
        const auto pairs = [this, &at] (size_t k) {
            const auto low = _mm_castsi128_ps (_mm_loadl_epi64 ((const __m128i*) (lines[k] + at[k])));
            return _mm_loadh_pi (low, (const __m64*) (lines[k + 1] + at[k + 1]));
        };
        const auto q01 = pairs (0);
        const auto q23 = pairs (2);
        return { _mm_shuffle_ps (q01, q23, _MM_SHUFFLE (2, 0, 2, 0)), _mm_shuffle_ps (q01, q23, _MM_SHUFFLE (3, 1, 3, 1)) };
    }

    // Neighbour pairs at any whole part: the size wraps to 0, and the later
    // neighbour of the line's last sample is its first.
    Pairs readWrapping (__m128i whole) const noexcept
    {
        alignas (16) int32_t at[4];
        alignas (16) float first[4];
        alignas (16) float second[4];
        _mm_store_si128 ((__m128i*) at, whole);
        for (size_t k = 0; k < 4; ++k)
        {
            const int32_t i0 = at[k] >= size ? at[k] - size : at[k];
            first[k] = lines[k][i0];
            second[k] = lines[k][i0 + 1 == size ? 0 : i0 + 1];
        }
        return { _mm_load_ps (first), _mm_load_ps (second) };
    }

    // Each tap interpolated between its pair, then the windowed crossfade.
    static __m128 mix (const Taps& taps, Pairs pairs1, Pairs pairs2) noexcept
    {
        const auto tap1 = interpolate (pairs1, taps.fraction1);
        const auto tap2 = interpolate (pairs2, taps.fraction2);
        const auto rest = _mm_sub_ps (_mm_set1_ps (1.0f), taps.window);
        return _mm_add_ps (_mm_mul_ps (taps.window, tap1), _mm_mul_ps (rest, tap2));
    }

    static __m128 interpolate (Pairs pairs, __m128 fraction) noexcept
    {
        return _mm_add_ps (pairs.first, _mm_mul_ps (fraction, _mm_sub_ps (pairs.second, pairs.first)));
    }

    // Lanes 0 and 1 take a[n], lanes 2 and 3 b[n], at the write position
    // onwards, wrapping at the line's end.
    void write (const float* a, const float* b, int count) noexcept
    {
        const int first = std::min (count, size - writeIndex);
        copyInto (writeIndex, a, b, first);
        copyInto (0, a + first, b + first, count - first);
    }

    void copyInto (int32_t at, const float* a, const float* b, int count) noexcept
    {
        std::copy (a, a + count, lines[0] + at);
        std::copy (a, a + count, lines[1] + at);
        std::copy (b, b + count, lines[2] + at);
        std::copy (b, b + count, lines[3] + at);
    }

    // Every sample's taps over the chunk, advancing the phases and the
    // write position (a whole number, exact in float); where a pair wraps
    // (its whole part the line's last sample or its size) the sample is
    // listed and the whole part lowered by two, so a plain pair load stays
    // in the line.
    void locateChunk (Chunk& chunk, int count) noexcept
    {
        const auto beforeLast = _mm_set1_epi32 (size - 2);
        const auto two = _mm_set1_epi32 (2);
        auto p = phase;
        auto position = _mm_set1_ps ((float) writeIndex);
        int32_t at = writeIndex;
        for (int n = 0; n < count; ++n)
        {
            auto taps = locate (p, position);
            const auto wraps1 = _mm_cmpgt_epi32 (taps.whole1, beforeLast);
            const auto wraps2 = _mm_cmpgt_epi32 (taps.whole2, beforeLast);
            if (_mm_movemask_epi8 (_mm_or_si128 (wraps1, wraps2)) != 0)
                chunk.wraps[(size_t) chunk.numWraps++] = { n, taps.whole1, taps.whole2 };

            taps.whole1 = _mm_sub_epi32 (taps.whole1, _mm_and_si128 (wraps1, two));
            taps.whole2 = _mm_sub_epi32 (taps.whole2, _mm_and_si128 (wraps2, two));
            chunk.taps[(size_t) n] = taps;
            p = advance (p);
            position = _mm_add_ps (position, _mm_set1_ps (1.0f));
            if (++at == size)
            {
                at = 0;
                position = _mm_setzero_ps();
            }
        }
        phase = p;
    }

    // The chunk's reads and crossfades, every sample as if no pair wrapped,
    // then the listed samples again with their true pairs.
    void readChunk (Chunk& chunk, float* outA, float* outB, int count) const noexcept
    {
        for (int n = 0; n < count; ++n)
        {
            const auto& taps = chunk.taps[(size_t) n];
            emit (mix (taps, readAdjacent (taps.whole1), readAdjacent (taps.whole2)), outA + n, outB + n);
        }

        for (int i = 0; i < chunk.numWraps; ++i)
        {
            const auto& wrap = chunk.wraps[(size_t) i];
            const auto& taps = chunk.taps[(size_t) wrap.n];
            emit (mix (taps, readWrapping (wrap.whole1), readWrapping (wrap.whole2)), outA + wrap.n, outB + wrap.n);
        }
    }

    // Each output the mean of its pair of lanes: y0 + y1 and y2 + y3 summed
    // in lanes 0 and 2.
    static void emit (__m128 y, float* outA, float* outB) noexcept
    {
        const auto sums = _mm_mul_ps (_mm_set1_ps (0.5f), _mm_add_ps (y, _mm_shuffle_ps (y, y, _MM_SHUFFLE (2, 3, 0, 1))));
        *outA = _mm_cvtss_f32 (sums);
        *outB = _mm_cvtss_f32 (_mm_movehl_ps (sums, sums));
    }
};
} // namespace Dulo
