#include "PerSample.h"
#include "engine/Engine.h"
#include "engine/PluckVoice.h"
#include "engine/WaveBank.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace
{
constexpr int blockSize = 512;

// Blocks per second of audio at 44.1 kHz: the note is plucked again this
// often so that the string keeps ringing at a natural level.
constexpr int blocksPerPluck = 86;

// A block's signals, noise for the exciter and the harmonics, no vibrato,
// and the Pluck values of the benches: the saw at 44.1 kHz, a held
// sustain, the band-pass on or off.
struct Signals
{
    std::vector<float> silence = std::vector<float> (blockSize, 0.0f);
    std::vector<float> exciter = std::vector<float> (blockSize);
    std::vector<float> harmonics = std::vector<float> (blockSize);

    Signals()
    {
        Dulo::WaveBank::get();
        std::mt19937 random (1);
        std::uniform_real_distribution<float> white (-1.0f, 1.0f);
        for (auto& x : exciter)
            x = white (random);
        for (auto& x : harmonics)
            x = white (random);
    }

    Dulo::PluckState state (bool preFilterOn) const
    {
        Dulo::PluckState s;
        s.sampleRate = 44100.0;
        s.wave = 1;
        s.harshTone = 6.0f;
        s.sustain = 10.0f;
        s.preFilterOn = preFilterOn;
        s.preRes = 2.0f;
        s.preEnvAmt = 3.0f;
        s.harmonicsAmt = 3.0f;
        s.transientAmt = 0.03f;
        s.vibrato = { silence.data(), 0.0f };
        s.exciter = exciter.data();
        s.harmonics = harmonics.data();
        return s;
    }
};

// One held Pluck voice with a noise-excited string and the harmonics
// modulation, rendered block by block at 44.1 kHz, with or without the
// band-pass on the string: on A4 (a loop longer than a stretch) or on a high
// note whose loop is shorter than a stretch. With a `firstCall` the block is
// rendered in calls of 32 samples after it (renderInCalls): 5 makes the
// control stretches straddle the calls, as they do after a note starts off
// the sub-block grid; 32 keeps them on the grid, so that only the calls' own
// set-up is added.
void pluckVoice (benchmark::State& bench, bool preFilterOn, int note, int firstCall = 0)
{
    const Signals signals;
    const auto state = signals.state (preFilterOn);
    std::vector<float> out (blockSize, 0.0f);

    Dulo::PluckVoice voice;
    voice.prepare (state.sampleRate);
    int blocks = 0;
    for (auto _ : bench)
    {
        if (blocks++ % blocksPerPluck == 0)
            voice.begin (note, 1.0f, state, -100.0f);
        renderInCalls (blockSize, firstCall,
                       [&] (int start, int count) { voice.render (out.data(), start, count, state); });
        benchmark::DoNotOptimize (out.data());
    }
    reportPerSample (bench, blockSize);
}

// A pool of six Pluck voices sounding together, as the engine renders them,
// in calls of 32 samples after a first of 5: a six-note chord, each note
// started a few samples after the last so that the voices' control ticks
// fall on different samples, and each plucked again in turn, one every
// tenth of a second, with a restart fade. Time per sample of the pool.
void pluckVoices (benchmark::State& bench)
{
    const Signals signals;
    const auto state = signals.state (true);
    std::vector<float> out (blockSize, 0.0f);

    constexpr int notes[6] = { 48, 55, 60, 64, 67, 72 };
    std::array<Dulo::PluckVoice, 6> voices;
    for (auto& v : voices)
        v.prepare (state.sampleRate);
    for (size_t k = 0; k < voices.size(); ++k)
    {
        voices[k].begin (notes[k], 0.8f, state, -100.0f);
        Dulo::renderVoices (voices, out.data(), 0, 3, state);
    }
    int blocks = 0;
    for (auto _ : bench)
    {
        if (blocks++ % 8 == 0)
        {
            auto& v = voices[(size_t) (blocks / 8) % voices.size()];
            v.noteOn (v.note, 0.8f, state, -100.0f);
        }
        renderInCalls (blockSize, 5,
                       [&] (int start, int count) { Dulo::renderVoices (voices, out.data(), start, count, state); });
        benchmark::DoNotOptimize (out.data());
    }
    reportPerSample (bench, blockSize);
}
} // namespace

BENCHMARK (pluckVoices);
BENCHMARK_CAPTURE (pluckVoice, pre_filter_off, false, 69);
BENCHMARK_CAPTURE (pluckVoice, pre_filter_on, true, 69);
BENCHMARK_CAPTURE (pluckVoice, short_loop, true, 108);
BENCHMARK_CAPTURE (pluckVoice, sub_blocks, true, 69, 5);
BENCHMARK_CAPTURE (pluckVoice, sub_blocks_on_grid, true, 69, 32);
