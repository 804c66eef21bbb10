#include "PluginHost.h"

#include <algorithm>
#include <cmath>

namespace Dulo
{
namespace
{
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

void addHostFormats (juce::AudioPluginFormatManager& formats)
{
    formats.addFormat (new juce::VST3PluginFormat());
    formats.addFormat (new juce::LV2PluginFormat());
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (juce::AudioPluginFormatManager& formats,
                                                       const PluginLocation& location, double sampleRate,
                                                       int blockSize, juce::String& error)
{
    auto* format = findFormat (formats, location.formatName);
    if (format == nullptr)
    {
        error = "no " + location.formatName + " format";
        return nullptr;
    }

    const bool searchFolder = location.lv2Folder != juce::File();
    if (searchFolder)
    {
        if (const auto installed = shadowingBundle (*format, location.lv2Folder); installed.isNotEmpty())
        {
            error = installed + " would be loaded instead of the bundle in " + location.lv2Folder.getFullPathName();
            return nullptr;
        }
    }

    // The folder is searched once per format: each search reloads every LV2
    // bundle the format knows.
    juce::OwnedArray<juce::PluginDescription> types;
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

    return formats.createPluginInstance (*types.getFirst(), sampleRate, blockSize, error);
}

void preparePlugin (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize)
{
    plugin.releaseResources();
    plugin.enableAllBuses();
    if (auto layout = plugin.getBusesLayout(); ! layout.outputBuses.isEmpty())
    {
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();
        plugin.setBusesLayout (layout);
    }
    plugin.setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin.prepareToPlay (sampleRate, blockSize);
}

void renderHeldNotes (juce::AudioPluginInstance& plugin, const std::vector<int>& notes,
                      juce::AudioBuffer<float>& output, int blockSize)
{
    const int channels = std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    const int kept = std::min (output.getNumChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    output.clear();

    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        const int count = std::min (blockSize, output.getNumSamples() - start);
        block.setSize (channels, count, false, false, true);
        block.clear();
        midi.clear();
        if (start == 0)
            for (const int note : notes)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

        plugin.processBlock (block, midi);

        for (int c = 0; c < kept; ++c)
            output.copyFrom (c, start, block, c, 0, count);
    }
}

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
        block.clear();
        plugin.processBlock (block, midi);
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
            check.finite = check.finite && std::isfinite (x);
            check.peak = std::max (check.peak, std::abs (x));
        }
    return check;
}
} // namespace Dulo
