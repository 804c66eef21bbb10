#include "ParamsRoles.h"
#include "PerSample.h"
#include "PluginProcessor.h"
#include "engine/Reverb.h"
#include "engine/ReverbSettings.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

void setRole (DuloProcessor& p, int slot, float value)
{
    auto* param = dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[Dulo::ids()[slot]]);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Per sample, and the CPU time per rendered second as
// `cpu_per_audio_second` (its inverse is the real-time factor).
void reportPerAudioSecond (benchmark::State& state, int block = blockSize)
{
    reportPerSample (state, block);
    state.counters["cpu_per_audio_second"] = benchmark::Counter (
        (double) block / sampleRate, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The plug-in prepared at 48 kHz for blocks of `block` samples, with a
// stereo block and a MIDI buffer to play it.
struct Plugin
{
    juce::ScopedJuceInitialiser_GUI juce;
    DuloProcessor p;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;

    explicit Plugin (int block) : buffer (2, block)
    {
        p.setRateAndBufferSizeDetails (sampleRate, block);
        p.prepareToPlay (sampleRate, block);
    }

    void play()
    {
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
};

// The whole plug-in at 48 kHz in blocks of `block` samples, `keys` keys
// held (48, 50, 52 ..., reaching both engines) and every effect on; with
// `arpeggiators`, both step over the held keys, else both are off.
void processor (benchmark::State& state, int keys, bool arpeggiators)
{
    const int block = (int) state.range (0);
    Plugin plugin (block);
    auto& p = plugin.p;
    setRole (p, Dulo::Role::Osc2ChorusOn, 10.0f);
    setRole (p, Dulo::Role::Osc1NoiseAmt, 1.0f);
    setRole (p, Dulo::Role::Osc1Sustain, 10.0f);
    setRole (p, Dulo::Role::Osc2Sustain, 10.0f);
    setRole (p, Dulo::Role::Osc2PreFltOn, 0.0f);
    if (arpeggiators)
    {
        setRole (p, Dulo::Role::Arpeg1Direction, 3);
        setRole (p, Dulo::Role::Arpeg2Direction, 1);
        setRole (p, Dulo::Role::Arpeg1GateOnoff, 0);
        setRole (p, Dulo::Role::Arpeg2GateOnOff, 0);
    }
    else
    {
        setRole (p, Dulo::Role::Arpeg1Direction, 0);
        setRole (p, Dulo::Role::Arpeg2Direction, 0);
    }

    for (int k = 0; k < keys; ++k)
        plugin.midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 2 * k, 0.8f), 0);
    plugin.play();

    for (auto _ : state)
        plugin.play();
    reportPerAudioSecond (state, block);
}

// A played phrase through the whole plug-in on its first program at 48 kHz
// in blocks of `block` samples: a four-note chord changing every 2 s under
// eighth notes at 120 bpm (each held for 80 % of its length), the events off
// the block grid, so that voices start, release and are stolen as they would
// in playing. The phrase loops every 8 s. Notes start on the block's 32-sample
// slices, so in 256- and 32-sample blocks every voice ticks on the same
// samples; in 441-sample blocks they start on every sample of the 16-sample
// control grid, as they do in hosts whose blocks are not a multiple of 16.
void phrase (benchmark::State& state)
{
    const int block = (int) state.range (0);
    const int phraseBlocks = (int) (8.0 * sampleRate) / block;
    constexpr int eighth = (int) (0.25 * sampleRate);
    constexpr int chordLength = 8 * eighth;
    constexpr int chords[4][4] = { { 48, 52, 55, 59 }, { 45, 48, 52, 55 }, { 41, 45, 48, 52 }, { 43, 47, 50, 53 } };
    constexpr int melody[8] = { 72, 74, 76, 79, 77, 76, 74, 71 };

    std::vector<juce::MidiBuffer> blocks ((size_t) phraseBlocks);
    const auto add = [&] (int sample, const juce::MidiMessage& m) {
        const int at = (sample + 37) % (phraseBlocks * block);
        blocks[(size_t) (at / block)].addEvent (m, at % block);
    };
    for (int c = 0; c < 4; ++c)
        for (int key : chords[c])
        {
            add (c * chordLength, juce::MidiMessage::noteOn (1, key, 0.7f));
            add ((c + 1) * chordLength - 1, juce::MidiMessage::noteOff (1, key));
        }
    for (int e = 0; e < 32; ++e)
    {
        const int key = melody[e % 8] + (e / 8 % 2 == 0 ? 0 : -12);
        add (e * eighth, juce::MidiMessage::noteOn (1, key, 0.6f + 0.05f * (float) (e % 4)));
        add (e * eighth + eighth * 4 / 5, juce::MidiMessage::noteOff (1, key));
    }

    Plugin plugin (block);
    int b = 0;
    for (auto _ : state)
    {
        plugin.midi = blocks[(size_t) b];
        b = (b + 1) % phraseBlocks;
        plugin.play();
    }
    reportPerAudioSecond (state, block);
}

// The plug-in on its first program with nothing playing, after a second of
// silence, in blocks of `block` samples: what an idle instance costs.
void idle (benchmark::State& state, int block)
{
    Plugin plugin (block);
    for (int i = 0; i < (int) sampleRate; i += block)
        plugin.play();
    for (auto _ : state)
        plugin.play();
    reportPerAudioSecond (state, block);
}

// One reverb on a 256-sample stereo block of noise at 48 kHz, at the
// engines' default-like settings: JUCE's and ours, which computes the same.
template <typename ReverbType>
void reverb (benchmark::State& state)
{
    ReverbType r;
    r.setSampleRate (sampleRate);
    r.setParameters (Dulo::reverbSettings (6.0f, 4.0f, 10.0f, 0.0f));
    juce::Random random (1);
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (c, i, 2.0f * random.nextFloat() - 1.0f);

    for (auto _ : state)
    {
        r.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportPerSample (state, blockSize);
}

// getStateInformation with the factory bank, which the state leaves out, or
// with all 128 patches after one was renamed, which it carries as text.
void stateSave (benchmark::State& state, bool modifiedBank)
{
    juce::ScopedJuceInitialiser_GUI juce;
    DuloProcessor p;
    if (modifiedBank)
        p.changeProgramName (0, "Renamed");

    juce::MemoryBlock block;
    for (auto _ : state)
    {
        p.getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) block.getSize());
}

// A whole-plug-in case at the host block sizes 256 and 32 (the argument
// `block`): small blocks should cost little more per rendered second than
// large ones.
void atBlockSizes (benchmark::internal::Benchmark* b)
{
    b->Unit (benchmark::kMicrosecond)->ArgName ("block")->Arg (256)->Arg (32);
}
} // namespace

BENCHMARK_TEMPLATE (reverb, juce::Reverb)->Name ("reverb/juce");
BENCHMARK_TEMPLATE (reverb, Dulo::Reverb)->Name ("reverb/dulo");
BENCHMARK_CAPTURE (processor, full_load, 12, true)->Apply (atBlockSizes);
BENCHMARK_CAPTURE (processor, held_1, 1, false)->Apply (atBlockSizes);
BENCHMARK_CAPTURE (processor, held_4, 4, false)->Apply (atBlockSizes);
BENCHMARK_CAPTURE (processor, held_8, 8, false)->Apply (atBlockSizes);
BENCHMARK_CAPTURE (processor, held_18, 18, false)->Apply (atBlockSizes);
BENCHMARK (phrase)->Apply (atBlockSizes)->Arg (441);
BENCHMARK_CAPTURE (idle, block_256, 256)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (idle, block_32, 32)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (stateSave, factory_bank, false)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (stateSave, modified_bank, true)->Unit (benchmark::kMicrosecond);
