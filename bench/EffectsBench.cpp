#include "PerSample.h"
#include "engine/Chorus.h"
#include "engine/Echo.h"
#include "engine/Ensemble.h"
#include "engine/Phaser.h"
#include "engine/Pitch.h"
#include "engine/Reverb.h"
#include "engine/ReverbSettings.h"
#include "engine/SerialSvfs.h"
#include "engine/Svf.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;

// Each effect of the engines' chains alone, at the default patch's settings,
// in blocks of the benchmark's argument (256 and 32 samples, so a call's
// fixed costs show). The input is a one-second loop of a 220 Hz sine plus
// noise, block after block; the effects that work in place are handed a
// fresh copy of each block, which the timing includes.
class Source
{
public:
    explicit Source (int blockSize) : block ((size_t) blockSize), loop ((size_t) sampleRate)
    {
        juce::Random random (7);
        for (size_t n = 0; n < loop.size(); ++n)
            loop[n] = 0.3f * std::sin (6.2831853f * 220.0f * (float) n / (float) sampleRate)
                      + 0.1f * (2.0f * random.nextFloat() - 1.0f);
    }

    // The next block, copied into `to` (which holds at least one block).
    void next (float* to) noexcept
    {
        if (at + block > loop.size())
            at = 0;
        std::copy (loop.data() + at, loop.data() + at + block, to);
        at += block;
    }

private:
    size_t block;
    std::vector<float> loop;
    size_t at = 0;
};

// Runs process (in, n) once a second's worth of blocks has warmed the
// effect up, then per benchmark iteration.
template <typename Process>
void runBlocks (benchmark::State& state, Process process)
{
    const auto n = (int) state.range (0);
    Source source (n);
    std::vector<float> in ((size_t) n);
    for (int done = 0; done < (int) sampleRate; done += n)
    {
        source.next (in.data());
        process (in.data(), n);
    }
    for (auto _ : state)
    {
        source.next (in.data());
        process (in.data(), n);
        benchmark::ClobberMemory();
    }
    reportPerSample (state, n);
}

void phaser (benchmark::State& state)
{
    Dulo::Phaser phaser;
    phaser.prepare (sampleRate);
    runBlocks (state, [&] (float* x, int n) { phaser.process (x, n, -8.16f, 2.32f, 1.95f, 2.45f); });
}

// Both lattices, the ratios worked out per block as the chain does.
void ensemble (benchmark::State& state)
{
    Dulo::Ensemble ensemble;
    ensemble.prepare (sampleRate);
    std::vector<float> outA ((size_t) state.range (0)), outB ((size_t) state.range (0));
    const volatile float rate1 = 0.011f, rate2 = 0.018f;
    runBlocks (state, [&] (float* x, int n) {
        ensemble.process (x, outA.data(), outB.data(), n, std::exp2 (rate1), std::exp2 (rate2));
        benchmark::DoNotOptimize (outA.data());
        benchmark::DoNotOptimize (outB.data());
    });
}

// The low-pass and the high-pass in series as the chain runs them,
// retuned per block.
void toneFilters (benchmark::State& state)
{
    Dulo::Svf low, high;
    std::vector<float> out ((size_t) state.range (0));
    runBlocks (state, [&] (float* x, int n) {
        constexpr float damping = 1.4144272f;
        low.setCutoff (Dulo::pitchHz (5.85f), damping, (float) sampleRate);
        high.setCutoff (Dulo::pitchHz (4.15f), damping, (float) sampleRate);
        Dulo::SerialSvfs filters;
        filters.begin (low, high, x[0]);
        for (int i = 1; i < n; ++i)
            out[(size_t) i - 1] = filters.step (x[i]);
        out[(size_t) n - 1] = filters.finish (low, high, n - 1);
        benchmark::DoNotOptimize (out.data());
    });
}

void echo (benchmark::State& state)
{
    Dulo::Echo echo;
    echo.prepare (sampleRate);
    runBlocks (state, [&] (float* x, int n) { echo.process (x, n, 1.06f, 2.01f, 1.12f); });
}

// The Tavo chain's reverb, its settings handed over per block.
void reverb (benchmark::State& state)
{
    Dulo::Reverb reverb;
    reverb.setSampleRate (sampleRate);
    std::vector<float> right ((size_t) state.range (0));
    runBlocks (state, [&] (float* x, int n) {
        std::copy (x, x + n, right.data());
        reverb.setParameters (Dulo::reverbSettings (9.65f, 2.8f, 8.95f, -1.85f));
        reverb.processStereo (x, right.data(), n);
    });
}

void chorus (benchmark::State& state)
{
    Dulo::Chorus chorus;
    chorus.prepare (sampleRate);
    const auto size = (size_t) state.range (0);
    std::vector<float> tap1 (size), tap2 (size), left (size), right (size);
    const Dulo::Chorus::Settings settings { -9.37f, -8.53f, 55.99f, 2.91f, 2.99f };
    runBlocks (state, [&] (float* x, int n) {
        chorus.process (x, tap1.data(), tap2.data(), left.data(), right.data(), n, settings);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    });
}
} // namespace

BENCHMARK (phaser)->Name ("effect/phaser")->Arg (256)->Arg (32);
BENCHMARK (ensemble)->Name ("effect/ensemble")->Arg (256)->Arg (32);
BENCHMARK (toneFilters)->Name ("effect/toneFilters")->Arg (256)->Arg (32);
BENCHMARK (echo)->Name ("effect/echo")->Arg (256)->Arg (32);
BENCHMARK (reverb)->Name ("effect/reverb")->Arg (256)->Arg (32);
BENCHMARK (chorus)->Name ("effect/chorus")->Arg (256)->Arg (32);
