#pragma once

#include "Params.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

class DuloProcessor : public juce::AudioProcessor
{
public:
    DuloProcessor();

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    const double defaultBpm = 120.0;
    juce::AudioProcessorValueTreeState apvts;

    // The parameter tree's atomic value of each parameter, in definition
    // order; a choice parameter holds its item index. Read lock-free by the
    // audio thread.
    std::array<std::atomic<float>*, Dulo::numParams> rawValues {};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DuloProcessor)
};
