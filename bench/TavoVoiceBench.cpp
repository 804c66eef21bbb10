#include "PerSample.h"
#include "engine/Pitch.h"
#include "engine/TavoVoice.h"
#include "engine/WaveBank.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int blockSize = 512;

// A noise signal and the phases the vibrato and movement LFOs read, and a
// record at 44.1 kHz on the saw reading them, each at depth 0.
struct Signals
{
    std::vector<float> noise, phases, lfoPhases;

    Signals() : noise (blockSize, 0.1f), phases (blockSize), lfoPhases (blockSize)
    {
        Dulo::WaveBank::get();
        for (int n = 0; n < blockSize; ++n)
        {
            phases[(size_t) n] = (float) n / (float) blockSize;
            lfoPhases[(size_t) n] = std::fmod (phases[(size_t) n] + 0.25f, 1.0f);
        }
    }

    Dulo::TavoState state (float noiseAmt) const
    {
        Dulo::TavoState s;
        s.sampleRate = 44100.0;
        s.detuneWidth = 3.0f;
        s.noiseAmt = noiseAmt;
        s.vibrato = { phases.data(), 0.0f };
        s.noise = noise.data();
        for (auto& movement : s.movementLfo)
            movement = { lfoPhases.data(), 0.0f };
        return s;
    }
};

// One held Tavo voice on the saw, rendered block by block at 44.1 kHz. A4
// reads a single wave level; B5 sits where two levels are crossfaded. With
// `moving`, vibrato and movement LFOs change every control tick (so the
// increments, level choice and noise tuning are worked out afresh each
// tick) and the note glides in. Wave 2 (instead of the saw) runs through
// the formant band-passes. With a `firstCall` the block is rendered in
// calls of 32 samples after it (renderInCalls), 5 making the control
// stretches straddle the calls.
void tavoVoice (benchmark::State& bench, int note, float noiseAmt, bool moving, int wave = 1, int firstCall = 0)
{
    const Signals signals;
    std::vector<float> out (blockSize, 0.0f);
    auto state = signals.state (noiseAmt);
    state.wave = wave;
    state.detuneAmt = 2.0f;
    state.portamento = moving ? 0.55f : 0.0f;
    state.vibrato.amplitude = moving ? 0.034f : 0.0f;
    for (auto& movement : state.movementLfo)
        movement.amplitude = moving ? 1.0f : 0.0f;

    Dulo::TavoVoice voice;
    voice.start (note, 1.0f, state, Dulo::notePitch (note - 5), false);
    for (auto _ : bench)
    {
        renderInCalls (blockSize, firstCall,
                       [&] (int start, int count) { voice.render (out.data(), start, count, state); });
        benchmark::DoNotOptimize (out.data());
    }
    reportPerSample (bench, blockSize);
}

// Notes on the saw, B5 crossfaded, played one after another at 44.1 kHz
// through their envelope: attack, decay toward half level for 20 blocks,
// then the release until the voice ends. No sample ticks the sustain, as
// voices in a played phrase spend much of their time decaying and
// releasing. Each note renders in blocks until the voice stops.
void tavoVoiceNotes (benchmark::State& bench, float noiseAmt)
{
    const Signals signals;
    std::vector<float> out (blockSize, 0.0f);
    auto state = signals.state (noiseAmt);
    state.attack = 2.0f;
    state.decay = 4.0f;
    state.sustain = 5.0f;
    state.release = 4.0f;

    constexpr int heldBlocks = 20;
    Dulo::TavoVoice voice;
    int64_t samples = 0;
    for (auto _ : bench)
    {
        voice.start (83, 1.0f, state, Dulo::notePitch (83), false);
        for (int b = 0; voice.active; ++b)
        {
            if (b == heldBlocks)
                voice.release();
            voice.render (out.data(), 0, blockSize, state);
            benchmark::DoNotOptimize (out.data());
            samples += blockSize;
        }
    }
    reportSamples (bench, samples);
}
} // namespace

BENCHMARK_CAPTURE (tavoVoiceNotes, saw_crossfaded, 0.0f);
BENCHMARK_CAPTURE (tavoVoiceNotes, saw_crossfaded_with_noise, 1.0f);
BENCHMARK_CAPTURE (tavoVoice, saw_single_level, 69, 0.0f, false);
BENCHMARK_CAPTURE (tavoVoice, saw_crossfaded_levels, 83, 0.0f, false);
BENCHMARK_CAPTURE (tavoVoice, saw_crossfaded_with_noise, 83, 1.0f, false);
BENCHMARK_CAPTURE (tavoVoice, saw_crossfaded_noise_vibrato_glide, 83, 1.0f, true);
BENCHMARK_CAPTURE (tavoVoice, formant_wave, 69, 0.0f, false, 2);
BENCHMARK_CAPTURE (tavoVoice, sub_blocks, 83, 1.0f, false, 1, 5);
