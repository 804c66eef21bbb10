#pragma once

#include "Octet.h"
#include "Quad.h"

#include <array>
#include <cstddef>
#include <vector>

namespace Dulo
{
// The process-wide bank of band-limited single-cycle waves: eleven waves,
// each at ten levels of 2048 samples plus one guard sample (a copy of sample
// 0), level L holding harmonics 1 to 1023 >> L. Built once by inverse FFTs
// on first use, read-only afterwards.
//
// Beside the levels, each level's pair for crossfaded reads: level L and
// the level it crossfades toward, min (L, 8) + 1, interleaved sample by
// sample (L's sample n, then the next level's, for n = 0 ... 2048), so the
// four samples one crossfaded read takes (both levels at n and n + 1) lie
// together and come in one load. The same samples as the levels, copied.
struct WaveBank
{
    static constexpr int numWaves = 11;
    static constexpr int numLevels = 10;
    static constexpr int cycleLength = 2048;
    static constexpr int levelStride = cycleLength + 1;
    static constexpr int pairStride = 2 * levelStride;

    std::array<std::vector<float>, numWaves> tables;
    std::array<std::vector<float>, numWaves> levelPairs;

    WaveBank();

    // The single instance, built by the first caller from any thread.
    static const WaveBank& get();

    const float* levelData (int wave, int level) const noexcept
    {
        return tables[(std::size_t) wave].data() + level * levelStride;
    }

    // Level `level` interleaved with the level it crossfades toward.
    const float* levelPairData (int wave, int level) const noexcept
    {
        return levelPairs[(std::size_t) wave].data() + level * pairStride;
    }

    // The level the one given crossfades toward.
    static int nextLevel (int level) noexcept { return (level < 8 ? level : 8) + 1; }

    // Four lanes of one level, each interpolated linearly between
    // levelTable[offsets[k]] and the sample after it by frac[k]: each lane's
    // two samples are read as one pair and the pairs regrouped into the
    // first and second samples. Offsets are whole, never negative, and any
    // type with offsets[k] serves (an array, a register of integers).
    template <typename Offsets>
    static Quad interpolateLanes (const float* levelTable, const Offsets& offsets, Quad frac) noexcept
    {
        const auto pairs = loadNeighbours (levelTable + offsets[0], levelTable + offsets[1], levelTable + offsets[2],
                                           levelTable + offsets[3]);
        return pairs.first + frac * (pairs.second - pairs.first);
    }

    // Eight lanes as interpolateLanes reads four, into `out`.
    static void interpolateLanes (const float* levelTable, const uint32_t (&offsets)[8], const Octet& frac,
                                  Octet& out) noexcept
    {
        const float* const from[8] = { levelTable + offsets[0], levelTable + offsets[1], levelTable + offsets[2],
                                       levelTable + offsets[3], levelTable + offsets[4], levelTable + offsets[5],
                                       levelTable + offsets[6], levelTable + offsets[7] };
        Octet first, second;
        loadNeighbours (from, first, second);
        out = first + frac * (second - first);
    }

    // Four lanes of a level pair, each read as interpolateLanes reads both
    // levels at offsets[k] by frac[k] with the next level's value blended in
    // by `fade`: each lane's four samples read as one load, and the loads
    // transposed into the levels' samples at the offsets and after them.
    template <typename Offsets>
    static Quad crossfadeLanes (const float* levelPair, const Offsets& offsets, Quad frac, float fade) noexcept
    {
        Quad r0 = loadQuad (levelPair + 2 * (std::size_t) offsets[0]);
        Quad r1 = loadQuad (levelPair + 2 * (std::size_t) offsets[1]);
        Quad r2 = loadQuad (levelPair + 2 * (std::size_t) offsets[2]);
        Quad r3 = loadQuad (levelPair + 2 * (std::size_t) offsets[3]);
        transpose (r0, r1, r2, r3);
        return blend (r0, r2, r1, r3, frac, fade);
    }

    // Eight lanes as crossfadeLanes reads four, into `out`: lanes k and
    // k + 4 share a register, transposed half by half.
    static void crossfadeLanes (const float* levelPair, const uint32_t (&offsets)[8], const Octet& frac, float fade,
                                Octet& out) noexcept
    {
        const auto rows = [levelPair, &offsets] (int k) noexcept {
            return joinQuads (loadQuad (levelPair + 2 * (std::size_t) offsets[k]),
                              loadQuad (levelPair + 2 * (std::size_t) offsets[k + 4]));
        };
        Octet r0 = rows (0), r1 = rows (1), r2 = rows (2), r3 = rows (3);
        transposeHalves (r0, r1, r2, r3);
        out = blend (r0, r2, r1, r3, frac, fade);
    }

    struct LevelChoice
    {
        int level;
        float crossfade; // 0..1 toward level + 1
    };

    // Picks the level whose harmonics all fit below half the sample rate at
    // this frequency (5 % headroom), with a crossfade toward the next level
    // in the lower half of each level's octave so the blend is continuous.
    static LevelChoice chooseLevel (float frequency, float sampleRate) noexcept;

private:
    // Both levels interpolated between their samples at the offsets (low,
    // high) and after them (lowAfter, highAfter), then crossfaded.
    template <typename Lanes>
    static Lanes blend (Lanes low, Lanes lowAfter, Lanes high, Lanes highAfter, Lanes frac, float fade) noexcept
    {
        const Lanes s = low + frac * (lowAfter - low);
        const Lanes next = high + frac * (highAfter - high);
        return s + (next - s) * fade;
    }
};
} // namespace Dulo
