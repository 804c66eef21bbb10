#pragma once

#include "Params.h"
#include "engine/Arpeggiator.h"
#include "engine/Chorus.h"
#include "engine/DcBlocker.h"
#include "engine/Echo.h"
#include "engine/Ensemble.h"
#include "engine/Part.h"
#include "engine/Phaser.h"
#include "engine/PinkNoise.h"
#include "engine/PluckVoice.h"
#include "engine/Reverb.h"
#include "engine/Svf.h"
#include "engine/TavoVoice.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <map>
#include <optional>
#include <vector>

class DuloProcessor : public juce::AudioProcessor
{
public:
    DuloProcessor();
    ~DuloProcessor() override;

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

    // A patch: a name (never with a comma or a control character, see
    // PatchText::storedName), one value per parameter in bank units and in
    // definition order, and an output trim.
    struct Patch
    {
        juce::String name;
        std::vector<float> values;
        float trim = 1.0f;
    };

    // Rebuilds the bank from the embedded factory data and records each
    // factory name's trim; selects nothing.
    void loadPatches();

    // Writes the current parameter values, in bank units, into the patch.
    void captureCurrent (Patch& patch) const;

    // Goes back to the factory bank: reloaded, named "DULO factory" and no
    // longer modified; selects nothing.
    void restoreFactoryBank();

    static constexpr const char* factoryBankName = "DULO factory";

    const double defaultBpm = 120.0;

    // Held from the destructor's start until the parameter tree is gone. The
    // tree copies changed values into its state on a timer of the message
    // thread, and a plug-in wrapper may delete the processor on another
    // thread (JUCE's LV2 wrapper always does). JUCE 7's Timer lets a callback
    // that the message thread has already picked run on after the timer is
    // stopped elsewhere, and the tree's callback restarts its timer: only
    // holding the message thread off keeps a tick from running on a
    // half-deleted tree, and JUCE 7 offers no way to do that without waiting
    // for the message thread. JUCE's VST3 wrapper holds the same lock while
    // it deletes the processor. In a plug-in on Linux the message thread is
    // the wrapper's own while no editor is open (then it is the host's user
    // interface thread), so the wait is mostly one message there.
    std::optional<juce::MessageManagerLock> destructionLock;
    juce::AudioProcessorValueTreeState apvts;

    // The bank. It has no lock: the host's program and state calls and the
    // editor's actions must not overlap. The audio thread reads only
    // `currentTrim` and `programChangePending`.
    juce::Array<Patch> patches;
    juce::String bankName { factoryBankName };
    bool bankModified = false;
    std::map<juce::String, float> factoryTrims;
    std::atomic<int> currentProgram { 0 };
    std::atomic<float> currentTrim { 1.0f };
    std::atomic<bool> programChangePending { false };
    // A program was selected off the message thread since the last block,
    // and a state was restored after it: see announceRestoredValues.
    std::atomic<bool> programPushedOffMessageThread { false };
    std::atomic<bool> restoredOverPushedProgram { false };

    // The parameter tree's atomic value of each parameter, in definition
    // order; a choice parameter holds its item index. Read lock-free by the
    // audio thread.
    std::array<std::atomic<float>*, Dulo::numParams> rawValues {};

    // The audio path's own state: engines, clocks, buffers and effects.
    Dulo::TavoState tavoState;
    Dulo::PluckState pluckState;
    Dulo::Part<Dulo::TavoVoice, 12> tavoPart;
    Dulo::Part<Dulo::PluckVoice, 6> pluckPart;
    bool monoMode[2] { false, false };
    bool retrigger[2] { false, false };
    std::array<Dulo::Arpeggiator, 2> arps;
    Dulo::Arpeggiator::Settings arpSettings[2];
    int64_t lastStep[2] { -1, -1 };
    std::vector<Dulo::Arpeggiator::Event> arpEvents;
    double freeClockPpq[2] { 0.0, 0.0 };
    bool freeClockRunning[2] { false, false };
    bool wasPlaying = false;
    int renderedTo = 0;
    juce::AudioBuffer<float> tavoBus;
    juce::AudioBuffer<float> pluckBus;
    juce::AudioBuffer<float> fxScratch;
    juce::AudioBuffer<float> modBuffers;
    juce::Random modRandom;
    float modPhases[10] {};
    Dulo::PinkNoiseFilter pinkNoise[2];
    Dulo::Phaser phaser;
    Dulo::Ensemble ensemble;
    Dulo::Echo echo;
    Dulo::Chorus chorus;
    Dulo::Svf toneLowpass;
    Dulo::Svf toneHighpass;
    Dulo::Reverb reverbTavo;
    Dulo::Reverb reverbPluck;
    Dulo::DcBlockers outDc;
    Dulo::DcBlockers busDc;

private:
    // The current value of the parameter in a role slot (relaxed load).
    float param (int slot) const noexcept;

    void ensureScratch (int numSamples);
    void updateStates (double sampleRate) noexcept;

    void silenceAll() noexcept;
    void announceRestoredValues();
    void fillModulation (int numSamples) noexcept;
    void handleMidi (const juce::MidiMessage& message, float bendTavo, float bendPluck);
    // Applies the note-offs that waited for the sub-block before `start`.
    void endSlice (int start) noexcept;
    // Renders every active voice from renderedTo up to `end` of the block.
    void renderVoicesTo (int end) noexcept;
    void conditionBuses (int numSamples) noexcept;

    // Steps both arpeggiators over one sub-block and sends their notes, as
    // note + 128, to the voice pools.
    void runArps (int start, int count, double ppq, double beatsPerSample, bool hasPosition, bool isPlaying);

    // Phaser, ensemble, tone filters, echo, reverb and pan; writes the output.
    void runTavoChain (juce::AudioBuffer<float>& out, int numSamples) noexcept;
    // Chorus, reverb, level and pan; adds into the output.
    void runPluckChain (juce::AudioBuffer<float>& out, int numSamples) noexcept;
    // Half the patch trim, a DC blocker and tanh on both output channels.
    void runOutputStage (juce::AudioBuffer<float>& out, int numSamples) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DuloProcessor)
};
