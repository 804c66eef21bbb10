#pragma once

#include <benchmark/benchmark.h>

// Reports a benchmark's throughput per audio sample: items per second and
// the time one sample takes.
inline void reportPerSample (benchmark::State& state, int samplesPerIteration)
{
    state.SetItemsProcessed (state.iterations() * samplesPerIteration);
    state.counters["time_per_sample"] = benchmark::Counter (
        (double) samplesPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
