/*
 * Measures signals for tests. strongestFrequency windows the signal with Hann, takes an FFT and
 * refines the loudest bin by a parabola fitted through log magnitudes. The other helpers give the
 * cents between two frequencies, seeded uniform white noise, the peak absolute value and a copy of
 * one channel's first n samples.
 */
#include "SignalMeasure.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <random>

double strongestFrequency (const std::vector<float>& signal, double sampleRate)
{
    int order = 0;
    // Picks the largest power of two not above the signal length, capped at order 17. For example,
    // 4096 samples give order 12, and 1000 samples give 512.
    while (order < 17 && ((size_t) 2 << order) <= signal.size())
        ++order;
    const int size = 1 << order;

    // Twice the FFT size, as JUCE's frequency-only transform needs; only the first size entries
    // take samples.
    std::vector<float> data ((size_t) size * 2, 0.0f);
    for (int n = 0; n < size; ++n)
    {
        const double hann = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * n / size);
        data[(size_t) n] = (float) (signal[(size_t) n] * hann);
    }
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());

    // The search skips bins 0 and 1 and stops before size / 2 - 1, so peak - 1 and peak + 1 are
    // valid bins.
    int peak = 2;
    for (int bin = 3; bin < size / 2 - 1; ++bin)
        if (data[(size_t) bin] > data[(size_t) peak])
            peak = bin;

    const double left = std::log (data[(size_t) peak - 1] + 1.0e-12);
    const double centre = std::log (data[(size_t) peak] + 1.0e-12);
    const double right = std::log (data[(size_t) peak + 1] + 1.0e-12);
    // Vertex of the parabola through the three log magnitudes, in bins. A peak at 40.2 with 4096
    // points at 48000 Hz gives about 471 Hz.
    const double offset = 0.5 * (left - right) / (left - 2.0 * centre + right);
    return (peak + offset) * sampleRate / size;
}

double centsBetween (double a, double b)
{
    // Positive when a is above b; 880 against 440 gives 1200.
    return 1200.0 * std::log2 (a / b);
}

std::vector<float> whiteNoise (std::size_t n, unsigned seed)
{
    // The same seed always gives the same noise; samples are uniform in -1..1.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> v (n);
    for (auto& s : v)
        s = dist (rng);
    return v;
}

float peak (const std::vector<float>& signal)
{
    float p = 0.0f;
    for (float v : signal)
        p = std::max (p, std::abs (v));
    return p;
}

std::vector<float> channel (const juce::AudioBuffer<float>& buffer, int c, int n)
{
    // Copies the first n samples of channel c; n must not exceed the buffer's length.
    return { buffer.getReadPointer (c), buffer.getReadPointer (c) + n };
}
