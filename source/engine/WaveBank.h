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
struct WaveBank
{
    static constexpr int numWaves = 11;
    static constexpr int numLevels = 10;
    static constexpr int cycleLength = 2048;
    static constexpr int levelStride = cycleLength + 1;

    std::array<std::vector<float>, numWaves> tables;

    WaveBank();

    // The single instance, built by the first caller from any thread.
    static const WaveBank& get();

    const float* levelData (int wave, int level) const noexcept
    {
        return tables[(std::size_t) wave].data() + level * levelStride;
    }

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

    struct LevelChoice
    {
        int level;
        float crossfade; // 0..1 toward level + 1
    };

    // Picks the level whose harmonics all fit below half the sample rate at
    // this frequency (5 % headroom), with a crossfade toward the next level
    // in the lower half of each level's octave so the blend is continuous.
    static LevelChoice chooseLevel (float frequency, float sampleRate) noexcept;
};
} // namespace Dulo
