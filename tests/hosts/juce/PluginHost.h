#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace Dulo
{
// Hosting built plug-ins through JUCE's own format classes, as a host program
// that no one here wrote would: load by VST3 bundle or LV2 URI, prepare for
// stereo output and play timed notes in fixed-size blocks.

// Where a plug-in is. A VST3 plug-in is its .vst3 bundle; an LV2 plug-in is
// its URI, looked up in the standard LV2 folders and in `lv2Folder` if set.
struct PluginLocation
{
    juce::String formatName; // "VST3" or "LV2"
    juce::String fileOrUri;
    juce::File lv2Folder; // a folder holding .lv2 bundles
};

// Adds the VST3 and LV2 formats to a format manager.
void addHostFormats (juce::AudioPluginFormatManager& formats);

// The plug-in's description, or null with the reason in `error` when its
// format does not find it there. An LV2 bundle in `lv2Folder` is refused when
// a standard folder holds one of the same name: lilv keeps the first plug-in
// of a URI that it finds, so the built bundle would be shadowed by an
// installed one.
std::unique_ptr<juce::PluginDescription> findPlugin (juce::AudioPluginFormatManager& formats,
                                                     const PluginLocation& location, juce::String& error);

// An instance of the plug-in, or null with the reason in `error`.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (juce::AudioPluginFormatManager& formats,
                                                       const PluginLocation& location, double sampleRate,
                                                       int blockSize, juce::String& error);

// Its main output as stereo when it can be, every bus enabled, then prepared.
void preparePlugin (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize);

// A note of a timed sequence, on channel 1: down at sample `start` and up at
// sample `end` of the render; one that ends past the render is held to its
// end.
struct TimedNote
{
    int note = 60;
    int start = 0;
    int end = std::numeric_limits<int>::max();
    juce::uint8 velocity = 100;
};

// Fills `output` block by block, playing the notes, each event at its own
// sample of its block. A note that ends where another starts is let go first,
// so a note repeated without a gap sounds again. Input channels get silence;
// `output` keeps the first of the plug-in's output channels.
void renderSequence (juce::AudioPluginInstance& plugin, const std::vector<TimedNote>& notes,
                     juce::AudioBuffer<float>& output, int blockSize);

// renderSequence with the notes held down at velocity 100 from the first
// sample.
void renderHeldNotes (juce::AudioPluginInstance& plugin, const std::vector<int>& notes,
                      juce::AudioBuffer<float>& output, int blockSize);

// Runs silent blocks and the message loop until `done` holds or `seconds`
// pass, so that a wrapper's queued parameter and program changes reach both
// sides; returns whether `done` held.
bool settle (juce::AudioPluginInstance& plugin, int blockSize, const std::function<bool()>& done,
             double seconds = 10.0);

// Whether every sample is finite, and the largest magnitude.
struct SignalCheck
{
    bool finite = true;
    float peak = 0.0f;
};

SignalCheck checkSignal (const juce::AudioBuffer<float>& signal);
} // namespace Dulo
