#include "WaveBank.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace Dulo
{
namespace
{
constexpr int fftOrder = 11;
constexpr float pi = 3.1415927f;

float gauss (float k, float centre, float width)
{
    return std::exp (-std::pow ((k - centre) / width, 2.0f));
}

// Amplitude of harmonic k (k >= 1) of a wave; negative values invert the
// harmonic. Evaluated in single precision.
float amplitude (int wave, int harmonic)
{
    constexpr float firstHarmonic[WaveBank::numWaves] = { 1.0f, 1.0f, 1.0f, 1.0f, 1.0091578f, 1.0f, 1.0f, 0.36812454f, 1.0f, 0.7000562f, 0.5f };
    if (harmonic == 1)
        return firstHarmonic[wave];

    const float k = (float) harmonic;
    const bool odd = harmonic % 2 == 1;
    switch (wave)
    {
        case 1: return 1.0f / k;
        case 2: return 1.0f / std::pow (k, 0.85f);
        case 3: return 1.0f / std::pow (k, 1.7f);
        case 4: return 1.0f / k + 0.5f * gauss (k, 7.0f, 3.0f);
        case 5: return odd ? 1.0f / k : 0.0f;
        case 6: return odd ? (harmonic % 4 == 1 ? 1.0f : -1.0f) / std::pow (k, 2.0f) : 0.0f;
        case 7: return std::sin (k * pi * 0.12f) / k;
        case 8:
            if (odd)
                return 1.0f / k;
            if (harmonic % 4 == 2)
                return 1.0f / k + 1.4f / k;
            return 1.0f / k + (1.0f / k + 1.4f / k);
        case 9: return 0.4f * gauss (k, 6.0f, 1.6f) / std::sqrt (k / 6.0f);
        case 10: return 0.3f * gauss (k, 13.0f, 2.2f) + 0.2f * gauss (k, 21.0f, 2.5f);
        default: return 0.0f;
    }
}
} // namespace

// Each level is the inverse FFT of a spectrum holding -i * a_k in bins
// 1 .. 1023 >> level, i.e. a sum of positive sines. One scale per wave brings
// the peak of level 0 to 1; the guard sample repeats sample 0.
WaveBank::WaveBank()
{
    for (auto& table : tables)
        table.assign ((size_t) (numLevels * levelStride), 0.0f);

    const juce::dsp::FFT fft (fftOrder);
    std::vector<juce::dsp::Complex<float>> input ((size_t) cycleLength);
    std::vector<juce::dsp::Complex<float>> output ((size_t) cycleLength);

    for (int wave = 0; wave < numWaves; ++wave)
    {
        float scale = 1.0f;
        for (int level = 0; level < numLevels; ++level)
        {
            std::fill (input.begin(), input.end(), juce::dsp::Complex<float> {});
            for (int k = 1; k <= (1023 >> level); ++k)
                input[(size_t) k] = { 0.0f, -amplitude (wave, k) };

            fft.perform (input.data(), output.data(), true);

            float* samples = tables[(size_t) wave].data() + level * levelStride;
            for (int n = 0; n < cycleLength; ++n)
                samples[n] = output[(size_t) n].real();

            if (level == 0)
            {
                float peak = 0.0f;
                for (int n = 0; n < cycleLength; ++n)
                    peak = std::max (peak, std::abs (samples[n]));
                scale = peak > 0.0f ? 1.0f / peak : 1.0f;
            }

            for (int n = 0; n < cycleLength; ++n)
                samples[n] *= scale;
            samples[cycleLength] = samples[0];
        }
    }

    for (int wave = 0; wave < numWaves; ++wave)
    {
        auto& pairs = levelPairs[(size_t) wave];
        pairs.resize ((size_t) (numLevels * pairStride));
        for (int level = 0; level < numLevels; ++level)
        {
            const float* low = levelData (wave, level);
            const float* high = levelData (wave, nextLevel (level));
            float* pair = pairs.data() + level * pairStride;
            for (int n = 0; n < levelStride; ++n)
            {
                pair[2 * n] = low[n];
                pair[2 * n + 1] = high[n];
            }
        }
    }
}

const WaveBank& WaveBank::get()
{
    static const WaveBank bank;
    return bank;
}

// maxH harmonics fit below Nyquist with 5 % headroom. Level k (1..8) serves
// 1024 / 2^k <= maxH < 2048 / 2^k; the crossfade toward level k + 1 rises
// linearly in log2 (maxH) over the lower half of that octave. Below 4
// harmonics only the fundamental (level 9) is left. In the upper half of a
// level's octave (with a margin far above log2f's error) the crossfade is 0
// and the logarithm is skipped.
WaveBank::LevelChoice WaveBank::chooseLevel (float frequency, float sampleRate) noexcept
{
    const float maxH = 0.5f * sampleRate / std::max (1.05f * frequency, 1.0f);

    int level = 0;
    float limit = 1024.0f;
    if (maxH < 1024.0f)
    {
        for (level = 1; level <= 8; ++level)
        {
            limit *= 0.5f;
            if (limit <= maxH)
                break;
        }
        if (level > 8)
            return { 9, 0.0f };
    }
    if (maxH > limit * 1.4143f)
        return { level, 0.0f };

    const float octaves = std::log2 (1024.0f / maxH);
    const float crossfade = 2.0f * (octaves - (float) (level - 1) - 0.5f);
    return { level, std::clamp (crossfade, 0.0f, 1.0f) };
}
} // namespace Dulo
