/*
 * Loads and drives a plug-in for tests through JUCE's hosting classes. findPlugin looks up the
 * format by name, refuses an LV2 bundle that an installed bundle of the same name would shadow,
 * and scans for the plug-in; loadPlugin turns the found description into an instance.
 * preparePlugin must run before rendering: it forces a stereo main output and calls prepareToPlay,
 * and it can be called again for a new rate or block size. renderSequence feeds note events block
 * by block and copies the output out, settle runs empty blocks and pumps the message loop until a
 * condition holds or time runs out, and checkSignal scans a buffer for non-finite samples and its
 * peak.
 */
#include "PluginHost.h"

#include <algorithm>
#include <cmath>

namespace Dulo
{
namespace
{
// The first registered format whose name matches exactly, or nullptr.
juce::AudioPluginFormat* findFormat (juce::AudioPluginFormatManager& formats, const juce::String& name)
{
    for (auto* format : formats.getFormats())
        if (format->getName() == name)
            return format;
    return nullptr;
}

// The first standard LV2 folder that holds a bundle of the same name as one
// in `folder`, or an empty string.
juce::String shadowingBundle (juce::AudioPluginFormat& lv2, const juce::File& folder)
{
    const auto standard = lv2.getDefaultLocationsToSearch();
    for (const auto& bundle : folder.findChildFiles (juce::File::findDirectories, false, "*.lv2"))
        for (int i = 0; i < standard.getNumPaths(); ++i)
            if (const auto installed = standard[i].getChildFile (bundle.getFileName()); installed.isDirectory())
                return installed.getFullPathName();
    return {};
}
} // namespace

// The manager takes ownership of both formats.
void addHostFormats (juce::AudioPluginFormatManager& formats)
{
    formats.addFormat (new juce::VST3PluginFormat());
    formats.addFormat (new juce::LV2PluginFormat());
}

std::unique_ptr<juce::PluginDescription> findPlugin (juce::AudioPluginFormatManager& formats,
                                                     const PluginLocation& location, juce::String& error)
{
    auto* format = findFormat (formats, location.formatName);
    if (format == nullptr)
    {
        error = "no " + location.formatName + " format";
        return nullptr;
    }

    // A location with a non-default lv2Folder is one to search; without it both the shadow check
    // and the folder scan are skipped.
    const bool searchFolder = location.lv2Folder != juce::File();
    if (searchFolder)
    {
        // An installed bundle of the same name would be found in place of the one under test, so
        // the lookup fails rather than testing the wrong binary.
        if (const auto installed = shadowingBundle (*format, location.lv2Folder); installed.isNotEmpty())
        {
            error = installed + " would be loaded instead of the bundle in " + location.lv2Folder.getFullPathName();
            return nullptr;
        }
    }

    // The folder is searched once per format: each search reloads every LV2
    // bundle the format knows.
    juce::OwnedArray<juce::PluginDescription> types;
    // First a lookup without scanning: fileOrUri is the VST3 bundle path or the LV2 URI.
    format->findAllTypesForFile (types, location.fileOrUri);
    if (types.isEmpty() && searchFolder)
    {
        format->searchPathsForPlugins (juce::FileSearchPath (location.lv2Folder.getFullPathName()), false);
        format->findAllTypesForFile (types, location.fileOrUri);
    }
    if (types.isEmpty())
    {
        error = location.formatName + " finds no plug-in in " + location.fileOrUri;
        return nullptr;
    }
    // Only the first type found is used; it is copied because `types` owns and deletes its
    // entries.
    return std::make_unique<juce::PluginDescription> (*types.getFirst());
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (juce::AudioPluginFormatManager& formats,
                                                       const PluginLocation& location, double sampleRate,
                                                       int blockSize, juce::String& error)
{
    const auto description = findPlugin (formats, location, error);
    if (description == nullptr)
        return nullptr;
    return formats.createPluginInstance (*description, sampleRate, blockSize, error);
}

void preparePlugin (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize)
{
    // Releasing first lets a prepared plug-in be prepared again at another rate and block size.
    plugin.releaseResources();
    plugin.enableAllBuses();
    if (auto layout = plugin.getBusesLayout(); ! layout.outputBuses.isEmpty())
    {
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();
        plugin.setBusesLayout (layout);
    }
    // The rate and block size are set before prepareToPlay so both agree with what it is given.
    plugin.setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin.prepareToPlay (sampleRate, blockSize);
}

void renderSequence (juce::AudioPluginInstance& plugin, const std::vector<TimedNote>& notes,
                     juce::AudioBuffer<float>& output, int blockSize)
{
    // Every note's two events in the order they are played: by sample, a
    // release before a press at the same sample.
    struct Event
    {
        int sample;
        bool press;
        const TimedNote* note;
    };
    std::vector<Event> events;
    for (const auto& note : notes)
    {
        // A note whose end is at or past the output's length gets no release and sounds to the
        // end.
        events.push_back ({ note.start, true, &note });
        if (note.end < output.getNumSamples())
            events.push_back ({ note.end, false, &note });
    }
    // A release sorts before a press at the same sample, so a key released and struck again at
    // sample 1000 gets off then on; stable_sort keeps input order among equal events.
    std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b) {
        return a.sample != b.sample ? a.sample < b.sample : ! a.press && b.press;
    });

    // processBlock works in place, so the block needs room for every input and output channel.
    const int channels = std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    // Plug-in channels beyond the output's are dropped; output channels beyond the plug-in's stay
    // cleared.
    const int kept = std::min (output.getNumChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    output.clear();

    auto next = events.cbegin();
    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        // The last block may be short: 1000 samples in blocks of 512 run as 512 then 488.
        const int count = std::min (blockSize, output.getNumSamples() - start);
        block.setSize (channels, count, false, false, true);
        block.clear();
        midi.clear();
        // Events are sorted, so one iterator moves forward through them; each is placed at its
        // offset within this block.
        for (; next != events.cend() && next->sample < start + count; ++next)
        {
            const auto& note = *next->note;
            const auto message = next->press ? juce::MidiMessage::noteOn (1, note.note, note.velocity)
                                             : juce::MidiMessage::noteOff (1, note.note);
            midi.addEvent (message, next->sample - start);
        }

        plugin.processBlock (block, midi);

        for (int c = 0; c < kept; ++c)
            output.copyFrom (c, start, block, c, 0, count);
    }
}

void renderHeldNotes (juce::AudioPluginInstance& plugin, const std::vector<int>& notes,
                      juce::AudioBuffer<float>& output, int blockSize)
{
    std::vector<TimedNote> held;
    for (const int note : notes)
        held.push_back ({ note });
    // Only the note is given; the other fields of each TimedNote keep their defaults.
    renderSequence (plugin, held, output, blockSize);
}

// done is checked before every block, so a countdown such as n-- == 0 with n = 4 runs exactly four
// blocks, and a condition already true runs none.
bool settle (juce::AudioPluginInstance& plugin, int blockSize, const std::function<bool()>& done, double seconds)
{
    juce::AudioBuffer<float> block (std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()),
                                    blockSize);
    juce::MidiBuffer midi;
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;

    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        // Each block starts silent; what the plug-in writes is discarded.
        block.clear();
        plugin.processBlock (block, midi);
        // Pumping the message loop for 5 ms lets asynchronous callbacks between host and plug-in
        // arrive between blocks.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

SignalCheck checkSignal (const juce::AudioBuffer<float>& signal)
{
    SignalCheck check;
    for (int c = 0; c < signal.getNumChannels(); ++c)
        for (int i = 0; i < signal.getNumSamples(); ++i)
        {
            const float x = signal.getSample (c, i);
            // Once a non-finite sample is seen `finite` stays false, but the scan goes on so the
            // peak covers every sample.
            check.finite = check.finite && std::isfinite (x);
            check.peak = std::max (check.peak, std::abs (x));
        }
    return check;
}
} // namespace Dulo
