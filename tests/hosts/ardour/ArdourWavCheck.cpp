// Checks a WAV that a host rendered from one held note:
//   dulo_ardour_wav_check <file.wav> <MIDI note> <seconds>
// The file must hold at least <seconds> of audio, every sample finite, the
// peak below 4 (no blow-up); over the last 3 s the channels' mix must still
// sound (RMS above -60 dBFS) and its strongest frequency lie within 30 cents
// of the note's equal-tempered frequency (A4 = 440 Hz).
#include "SignalMeasure.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <memory>
#include <vector>

namespace
{
// The tail that is analysed. main refuses a requested duration shorter than this, so the slice
// taken from the end of the mix fits inside the file.
constexpr double analysedSeconds = 3.0;
constexpr double maxCents = 30.0;
// An amplitude bound, about +12 dBFS (20·log10 4 ≈ 12.04).
constexpr float maxPeak = 4.0f;
// -60 dBFS as an amplitude: 20·log10(0.001) = -60.
constexpr double minRms = 0.001;

int fail (const juce::String& message)
{
    std::cerr << "FAIL: " << message << "\n";
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: dulo_ardour_wav_check <file.wav> <MIDI note> <seconds>\n";
        return 2;
    }
    // A relative path is taken from the current working directory.
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const int note = juce::String (argv[2]).getIntValue();
    const double seconds = juce::String (argv[3]).getDoubleValue();
    if (seconds < analysedSeconds)
        return fail ("ask for at least " + juce::String (analysedSeconds) + " s of audio");

    if (! file.existsAsFile())
        return fail ("no file " + file.getFullPathName());
    juce::WavAudioFormat wav;
    // The reader is given ownership of the stream (the true argument), so release hands it over
    // rather than leaving two owners.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return fail ("cannot read " + file.getFullPathName() + " as WAV");

    const double rate = reader->sampleRate;
    const int channels = (int) reader->numChannels;
    const auto length = (int) reader->lengthInSamples;
    // Example: 10 s at 48000 Hz needs at least 480000 samples; a shorter file fails before any
    // sample is read.
    if (rate <= 0.0 || channels < 1 || length < (int) (seconds * rate))
        return fail ("expected " + juce::String (seconds) + " s of audio, found " + juce::String (length)
                     + " samples at " + juce::String (rate) + " Hz in " + juce::String (channels) + " channels");

    juce::AudioBuffer<float> buffer (channels, length);
    if (! reader->read (&buffer, 0, length, 0, true, true))
        return fail ("cannot read the samples");

    float peak = 0.0f;
    std::vector<float> mix ((size_t) length, 0.0f);
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* data = buffer.getReadPointer (ch);
        for (int n = 0; n < length; ++n)
        {
            if (! std::isfinite (data[n]))
                return fail ("sample " + juce::String (n) + " of channel " + juce::String (ch) + " is not finite");
            peak = std::max (peak, std::abs (data[n]));
            // Each channel adds a 1/channels share, so the mix is the average: a stereo file with
            // identical channels yields that same signal.
            mix[(size_t) n] += data[n] / (float) channels;
        }
    }

    // Copies the last analysedSeconds·rate samples, 144000 at 48000 Hz.
    const std::vector<float> held (mix.end() - (std::ptrdiff_t) (analysedSeconds * rate), mix.end());
    double sumSquares = 0.0;
    for (float x : held)
        sumSquares += (double) x * x;
    const double rms = std::sqrt (sumSquares / (double) held.size());
    // Equal temperament from MIDI note 69 at 440 Hz: note 57 gives 440·2^(-12/12) = 220 Hz.
    const double expected = 440.0 * std::pow (2.0, (note - 69) / 12.0);
    const double measured = strongestFrequency (held, rate);
    const double cents = centsBetween (measured, expected);

    // Printed before any check so a failing run still shows what was measured.
    std::cout << "peak " << peak << ", RMS of the last " << analysedSeconds << " s " << rms << ", strongest " << measured << " Hz, note " << note << " = "
              << expected << " Hz (" << cents << " cents)\n";
    // Checks run in this order and the first failure returns 1; 0 means all passed.
    if (peak >= maxPeak)
        return fail ("peak " + juce::String (peak) + " is not below " + juce::String (maxPeak));
    if (rms <= minRms)
        return fail ("silent at the end: RMS " + juce::String (rms));
    if (std::abs (cents) > maxCents)
        return fail ("strongest frequency " + juce::String (measured) + " Hz is " + juce::String (cents)
                     + " cents from " + juce::String (expected) + " Hz");
    return 0;
}
