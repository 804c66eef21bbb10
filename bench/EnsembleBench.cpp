#include "PerSample.h"
#include "engine/Ensemble.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// One lattice pass per sample at 48 kHz on a 220 Hz sine, the shifters
// detuned by +-10 cents; blocks of 512 samples.
void ensembleLatticePerSample (benchmark::State& state)
{
    constexpr int blockSize = 512;
    const float up = std::exp2 (10.0f / 1200.0f);
    const float down = 1.0f / up;

    std::vector<float> input (blockSize);
    for (int n = 0; n < blockSize; ++n)
        input[(size_t) n] = std::sin (6.2831853f * 220.0f * (float) n / 48000.0f);

    Dulo::Ensemble ensemble;
    ensemble.prepare (48000.0);

    for (auto _ : state)
    {
        for (const float x : input)
        {
            float y = Dulo::Ensemble::processLattice (ensemble.latticeA, x, up, down);
            benchmark::DoNotOptimize (y);
        }
    }
    reportPerSample (state, blockSize);
}
} // namespace

BENCHMARK (ensembleLatticePerSample);
