#pragma once

#include "PluginProcessor.h"
#include "ProcessorProbe.h"
#include "ParamsRoles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// A host's clock as the tests set it: each of position, tempo, quarter-note
// position and playing flag can be left out.
struct FakePlayHead : juce::AudioPlayHead
{
    bool hasPosition = false;
    bool hasTempo = true;
    bool hasPpq = true;
    double bpm = 120.0;
    double ppq = 0.0;
    bool playing = false;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        if (hasTempo)
            info.setBpm (bpm);
        if (hasPpq)
            info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }
};

// A prepared processor driven like a host drives it: parameters set through
// the host API, blocks rendered with MIDI at sample positions.
struct ProcessorHarness
{
    DuloProcessor processor;
    FakePlayHead playHead;
    double sampleRate;

    explicit ProcessorHarness (double rate = 48000.0, int maxBlock = 512) : sampleRate (rate)
    {
        processor.setPlayHead (&playHead);
        processor.setRateAndBufferSizeDetails (rate, maxBlock);
        processor.prepareToPlay (rate, maxBlock);
    }

    // Sets a parameter in its own units (a choice parameter by item index).
    void set (int param, float value)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[param]);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    void setRole (int slot, float value) { set (Dulo::ids()[slot], value); }

    // Renders one block; MIDI events are (sample position, message).
    juce::AudioBuffer<float> render (int numSamples,
                                     const std::vector<std::pair<int, juce::MidiMessage>>& events = {})
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        juce::MidiBuffer midi;
        for (const auto& [position, message] : events)
            midi.addEvent (message, position);
        processor.processBlock (buffer, midi);
        return buffer;
    }
};

// The bank that a restored state gives back when it was saved with
// `patches` as a changed bank.
inline juce::Array<Dulo::Patch> bankThroughSavedState (const juce::Array<Dulo::Patch>& patches)
{
    DuloProcessor source;
    inside (source).patches = patches;
    inside (source).bankModified = true;
    juce::MemoryBlock state;
    source.getStateInformation (state);

    DuloProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    return restored.bankPatches();
}
