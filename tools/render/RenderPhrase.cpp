// Renders a short phrase per engine through the whole plug-in into WAV files
// for listening and spectrum checks:
//   dulo_render <output folder>
// writes tavo_phrase.wav, pluck_phrase.wav and tavo_high_note.wav (the top
// C with the tone filters open, to show any aliasing), 48 kHz stereo 24 bit,
// each played in 256-sample blocks like a host would.
#include "ParamsRoles.h"
#include "PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

struct Note
{
    double start, length;  // seconds
    int key;
};

void setRole (DuloProcessor& p, int slot, float value)
{
    auto* param = dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[Dulo::ids()[slot]]);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Keeps only one engine by moving the other's range out of reach.
void soloEngine (DuloProcessor& p, bool tavo)
{
    setRole (p, tavo ? Dulo::Role::Osc2LowerRange : Dulo::Role::Osc1LowerRange, 10.0f);
    setRole (p, tavo ? Dulo::Role::Osc2UpperRange : Dulo::Role::Osc1UpperRange, 0.0f);
}

juce::AudioBuffer<float> play (DuloProcessor& p, const std::vector<Note>& notes, double seconds)
{
    const int total = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> out (2, total);
    juce::AudioBuffer<float> block (2, blockSize);
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        juce::MidiBuffer midi;
        for (const auto& note : notes)
        {
            const int on = (int) (note.start * sampleRate) - start;
            const int off = (int) ((note.start + note.length) * sampleRate) - start;
            if (on >= 0 && on < n)
                midi.addEvent (juce::MidiMessage::noteOn (1, note.key, 0.8f), on);
            if (off >= 0 && off < n)
                midi.addEvent (juce::MidiMessage::noteOff (1, note.key), off);
        }
        block.setSize (2, n, false, false, true);
        p.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, start, block, ch, 0, n);
    }
    return out;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

juce::AudioBuffer<float> render (bool tavo, const std::vector<Note>& notes, double seconds, bool openFilters = false)
{
    DuloProcessor p;
    p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);
    soloEngine (p, tavo);
    if (openFilters)
    {
        setRole (p, Dulo::Role::Osc1Lowpass, 10.0f);
        setRole (p, Dulo::Role::Osc1Hipass, 0.0f);
    }
    return play (p, notes, seconds);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: dulo_render <output folder>\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    const std::vector<Note> phrase { { 0.0, 0.4, 60 }, { 0.5, 0.4, 64 }, { 1.0, 0.4, 67 }, { 1.5, 1.0, 72 },
                                     { 1.5, 1.0, 60 }, { 3.0, 0.2, 48 } };
    const bool ok = writeWav (folder.getChildFile ("tavo_phrase.wav"), render (true, phrase, 5.0))
                    && writeWav (folder.getChildFile ("pluck_phrase.wav"), render (false, phrase, 5.0))
                    && writeWav (folder.getChildFile ("tavo_high_note.wav"), render (true, { { 0.0, 1.5, 108 } }, 2.5, true));
    std::cout << (ok ? "wrote " : "failed to write ") << folder.getFullPathName() << "\n";
    return ok ? 0 : 1;
}
