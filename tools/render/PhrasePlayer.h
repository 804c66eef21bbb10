/*
 * Drives a DuloProcessor the way a host does. `prepare` must run first, with the same `sampleRate`
 * and `blockSize` the player keeps. `play` then cuts the duration into blocks, gives each block
 * only the note events whose sample falls inside it, and copies each processed block into one
 * stereo buffer. `writeWav` saves that buffer.
 */
#pragma once

// Plays timed notes through a prepared processor the way a host does, in
// blocks with the MIDI events at their sample positions, and writes the
// result as a 24-bit stereo WAV file.
#include "PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace Dulo
{
struct PhraseNote
{
    double start, length; // seconds
    int key;
    float velocity = 0.8f;
};

struct PhrasePlayer
{
    double sampleRate = 48000.0;
    int blockSize = 256;

    void prepare (DuloProcessor& p) const
    {
        p.setRateAndBufferSizeDetails (sampleRate, blockSize);
        p.prepareToPlay (sampleRate, blockSize);
    }

    juce::AudioBuffer<float> play (DuloProcessor& p, const std::vector<PhraseNote>& notes, double seconds) const
    {
        // Truncates, so 5.0 s at 48000 Hz gives 240000 samples: 937 full blocks of 256 and a last
        // block of 128.
        const int total = (int) (seconds * sampleRate);
        juce::AudioBuffer<float> out (2, total);
        juce::AudioBuffer<float> block (2, blockSize);
        for (int start = 0; start < total; start += blockSize)
        {
            const int n = std::min (blockSize, total - start);
            juce::MidiBuffer midi;
            for (const auto& note : notes)
            {
                // Offsets are relative to this block, so each event is sent once. A note starting
                // at 0.5 s (sample 24000) lands in the block at 23808, at offset 192.
                const int on = (int) (note.start * sampleRate) - start;
                const int off = (int) ((note.start + note.length) * sampleRate) - start;
                if (on >= 0 && on < n)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note.key, note.velocity), on);
                if (off >= 0 && off < n)
                    midi.addEvent (juce::MidiMessage::noteOff (1, note.key), off);
            }
            // Shrinks only the final short block, without reallocating.
            block.setSize (2, n, false, false, true);
            p.processBlock (block, midi);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, start, block, ch, 0, n);
        }
        return out;
    }

    bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio) const
    {
        file.deleteFile();
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
        if (stream == nullptr)
            return false;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));
        if (writer == nullptr)
            return false;
        // Once the writer exists it deletes the stream itself, so the stream is released here to
        // keep it from being deleted twice.
        stream.release();
        return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
};
} // namespace Dulo
