#include "PerSample.h"
#include "engine/TavoVoice.h"
#include "engine/WaveBank.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int blockSize = 512;

// One held Tavo voice on the saw, rendered block by block at 44.1 kHz. A4
// reads a single wave level; B5 sits where two levels are crossfaded.
void tavoVoice (benchmark::State& bench, int note, float noiseAmt)
{
    Dulo::WaveBank::get();
    std::vector<float> silence (blockSize, 0.0f), noise (blockSize, 0.1f), out (blockSize, 0.0f);

    Dulo::TavoState state;
    state.sampleRate = 44100.0;
    state.wave = 1;
    state.detuneWidth = 3.0f;
    state.detuneAmt = 2.0f;
    state.noiseAmt = noiseAmt;
    state.vibrato = silence.data();
    state.noise = noise.data();
    for (auto& lfo : state.movementLfo)
        lfo = silence.data();

    Dulo::TavoVoice voice;
    voice.start (note, 1.0f, state, -100.0f, false);
    for (auto _ : bench)
    {
        voice.render (out.data(), 0, blockSize, state);
        benchmark::DoNotOptimize (out.data());
    }
    reportPerSample (bench, blockSize);
}
} // namespace

BENCHMARK_CAPTURE (tavoVoice, saw_single_level, 69, 0.0f);
BENCHMARK_CAPTURE (tavoVoice, saw_crossfaded_levels, 83, 0.0f);
BENCHMARK_CAPTURE (tavoVoice, saw_crossfaded_with_noise, 83, 1.0f);
