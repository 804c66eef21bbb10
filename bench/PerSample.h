#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

// Reports a benchmark's throughput per audio sample, from the samples all
// its iterations rendered: items per second and the time one sample takes.
inline void reportSamples (benchmark::State& state, int64_t samples)
{
    state.SetItemsProcessed (samples);
    state.counters["time_per_sample"] =
        benchmark::Counter ((double) samples / (double) state.iterations(),
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// reportSamples for the same samples every iteration.
inline void reportPerSample (benchmark::State& state, int samplesPerIteration)
{
    reportSamples (state, state.iterations() * samplesPerIteration);
}

// A block of blockSize samples rendered as render (start, count) calls: the
// whole block at once when firstCall is 0, otherwise a first call of
// firstCall samples and then calls of 32, as the processor makes them.
template <typename Render>
inline void renderInCalls (int blockSize, int firstCall, Render&& render)
{
    if (firstCall == 0)
        return render (0, blockSize);
    for (int start = 0; start < blockSize;)
    {
        const int count = std::min (start == 0 ? firstCall : 32, blockSize - start);
        render (start, count);
        start += count;
    }
}
