#include "engine/LibrarySine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// The library's sine of 256 LFO angles, 6.2831855 phase for phases spread
// over [0, 1), as the chorus and the phaser take them: by librarySines (in
// lanes where this machine has them, otherwise the library's calls) and by
// one library call each.
constexpr int count = 256;

std::vector<float> lfoAngles()
{
    std::vector<float> x (count);
    for (int i = 0; i < count; ++i)
        x[(size_t) i] = 6.2831855f * ((float) i * 0.6180339f - std::floor ((float) i * 0.6180339f));
    return x;
}

void sinesInLanes (benchmark::State& state)
{
    const auto angles = lfoAngles();
    std::vector<float> x (count);
    for (auto _ : state)
    {
        x = angles;
        Dulo::librarySines (x.data(), count);
        benchmark::DoNotOptimize (x.data());
    }
    state.SetItemsProcessed (state.iterations() * count);
}

void sinesOneByOne (benchmark::State& state)
{
    const auto angles = lfoAngles();
    std::vector<float> x (count);
    for (auto _ : state)
    {
        for (int i = 0; i < count; ++i)
            x[(size_t) i] = std::sin (angles[(size_t) i]);
        benchmark::DoNotOptimize (x.data());
    }
    state.SetItemsProcessed (state.iterations() * count);
}
} // namespace

BENCHMARK (sinesInLanes)->Name ("libraryMath/sin/lanes");
BENCHMARK (sinesOneByOne)->Name ("libraryMath/sin/library");
