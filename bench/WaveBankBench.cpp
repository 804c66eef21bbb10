#include "PerSample.h"
#include "engine/WaveBank.h"

#include <benchmark/benchmark.h>

namespace
{
// Builds a fresh bank each iteration (110 inverse transforms); the per-sample
// figure divides by every table sample built.
void constructWaveBank (benchmark::State& state)
{
    constexpr int samples = Dulo::WaveBank::numWaves * Dulo::WaveBank::numLevels * Dulo::WaveBank::levelStride;
    for (auto _ : state)
    {
        Dulo::WaveBank bank;
        benchmark::DoNotOptimize (bank.tables.front().data());
        benchmark::ClobberMemory();
    }
    reportPerSample (state, samples);
}
} // namespace

BENCHMARK (constructWaveBank)->Unit (benchmark::kMillisecond);
