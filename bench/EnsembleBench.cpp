#include "PerSample.h"
#include "engine/Ensemble.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// Both lattices per sample at 48 kHz on a 220 Hz sine, the shifters detuned
// by +-10 and +-7 cents; blocks of 512 samples.
void ensembleLatticePerSample (benchmark::State& state)
{
    constexpr int blockSize = 512;
    const float ratioA = std::exp2 (10.0f / 1200.0f);
    const float ratioB = std::exp2 (7.0f / 1200.0f);

    std::vector<float> input (blockSize);
    for (int n = 0; n < blockSize; ++n)
        input[(size_t) n] = std::sin (6.2831853f * 220.0f * (float) n / 48000.0f);
    std::vector<float> outA (blockSize), outB (blockSize);

    Dulo::Ensemble ensemble;
    ensemble.prepare (48000.0);

    for (auto _ : state)
    {
        ensemble.process (input.data(), outA.data(), outB.data(), blockSize, ratioA, ratioB);
        benchmark::DoNotOptimize (outA.data());
        benchmark::DoNotOptimize (outB.data());
        benchmark::ClobberMemory();
    }
    reportPerSample (state, blockSize);
}
} // namespace

BENCHMARK (ensembleLatticePerSample);
