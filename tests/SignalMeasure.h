#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <vector>

// Frequency of the strongest spectral peak of a signal: a Hann-windowed FFT
// over the largest power-of-two stretch, refined by a parabola through the
// peak bin and its neighbours on the log magnitude.
double strongestFrequency (const std::vector<float>& signal, double sampleRate);

// 1200 log2 (a / b)
double centsBetween (double a, double b);

// n samples of uniform white noise in [-1, 1), the same for the same seed.
std::vector<float> whiteNoise (std::size_t n, unsigned seed);

// The largest magnitude of a signal.
float peak (const std::vector<float>& signal);

// The first n samples of a buffer's channel c.
std::vector<float> channel (const juce::AudioBuffer<float>& buffer, int c, int n);
