#pragma once

#include "Params.h"
#include "ParamsRoles.h"
#include "PluginProcessorBank.h"
#include "engine/Arpeggiator.h"
#include "engine/ChainSleep.h"
#include "engine/Chorus.h"
#include "engine/DcBlocker.h"
#include "engine/Echo.h"
#include "engine/Engine.h"
#include "engine/Ensemble.h"
#include "engine/Kept.h"
#include "engine/OwedTime.h"
#include "engine/PhaseRamp.h"
#include "engine/Phaser.h"
#include "engine/PinkNoise.h"
#include "engine/PluckVoice.h"
#include "engine/Reverb.h"
#include "engine/ReverbSettings.h"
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

    // Copies of the bank's contents, safe on any thread but the audio
    // thread (see Dulo::Bank): a patch (nothing outside the bank), every
    // patch, the bank's name and whether it differs from the factory bank.
    std::optional<Dulo::Patch> patchAt (int index) const;
    juce::Array<Dulo::Patch> bankPatches() const;
    juce::String bankName() const;
    bool isBankModified() const;

    // The trim of each factory patch, by its name; it never changes.
    const std::map<juce::String, float>& factoryTrims() const noexcept;

    // The current patch holding the current parameter values, in bank units.
    Dulo::Patch currentPatch() const;

    // Stores the current values into the current patch and returns it.
    Dulo::Patch captureCurrentPatch();

    // Stores the patch as the current one and selects it again; the host
    // hears of the change.
    void replaceCurrentPatch (const Dulo::Patch& patch);

    // Takes a whole bank (an empty one changes nothing) and selects its first
    // program; the host hears of the change.
    void replaceBank (const juce::Array<Dulo::Patch>& patches, const juce::String& name);

    // Names the bank, which now differs from the factory bank.
    void nameBank (const juce::String& name);

    // The factory bank again, its first program selected; the host hears of
    // the change.
    void restoreFactoryBank();

    // The host parameter with this id, or null.
    juce::RangedAudioParameter* parameterById (const juce::String& id) const;

    // For renders that must come out the same every time (measurements and
    // benchmarks): seeds the noise and the Tavo voices' oscillator phases,
    // voice i with firstVoiceSeed + i.
    void seedRandomness (juce::int64 noiseSeed, juce::int64 firstVoiceSeed);

    // Plays on with this output trim instead of the current patch's.
    void setOutputTrim (float trim) noexcept;

private:
    friend struct ProcessorProbe;

    // A MIDI message of the present sub-block, with the engines whose key
    // range holds its key.
    struct SliceMessage
    {
        enum Kind : uint8_t
        {
            keyOn,
            keyOff,
            allOff,
            wheel
        };

        Kind kind;
        bool inTavo;
        bool inPluck;
        int key;
        float value; // the velocity, or the wheel's -1 .. 1
    };

    // The raw values of the parameters that move a part's clocks on while it
    // rests (LFO and grain rates, the echo's delay, reverb glides): while
    // they stay, the time owed to it is paid in one step (Dulo::OwedTime).
    struct TavoClocks
    {
        float phaserRate, ensembleRate1, ensembleRate2, echoDelay;
        float reverbSize, reverbDamping, reverbWidth, reverbMix;

        juce::Reverb::Parameters reverb() const noexcept
        {
            return Dulo::reverbSettings (reverbSize, reverbDamping, reverbWidth, reverbMix);
        }
    };

    struct PluckClocks
    {
        float chorusOn, chorusRate1, chorusRate2;
        float reverbSize, reverbDamping, reverbWidth, reverbMix;

        bool chorusIsOn() const noexcept { return chorusOn >= 5.0f; }

        juce::Reverb::Parameters reverb() const noexcept
        {
            return Dulo::reverbSettings (reverbSize, reverbDamping, reverbWidth, reverbMix);
        }
    };

    struct ModulationClocks
    {
        float tavoVibrato, pluckVibrato, exciter, harmonics, movement;
        float sampleRate;
    };

    using TavoEngine = Dulo::Engine<Dulo::TavoVoice, 12>;
    using PluckEngine = Dulo::Engine<Dulo::PluckVoice, 6>;

    static constexpr double defaultBpm = 120.0;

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

    // Raised, on the thread that changes a parameter, once its new value is
    // stored; the audio thread lowers it and reads the role values again.
    // It outlives the parameter tree, which calls it.
    struct ValuesChanged : juce::AudioProcessorValueTreeState::Listener
    {
        std::atomic<bool> raised { true };

        void parameterChanged (const juce::String&, float) override { raised.store (true, std::memory_order_release); }
    };
    ValuesChanged valuesChanged;

    juce::AudioProcessorValueTreeState apvts;

    // The bank locks itself for the host's program and state calls on any
    // thread and for the editor's; the audio thread reads only `currentTrim`
    // and `programChangePending`.
    Dulo::Bank bank;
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

    // Each role slot's atomic value and the bottom of its range; the values
    // the present block reads, taken from them once at its start.
    std::array<std::atomic<float>*, Dulo::Role::count> roleAtomics {};
    std::array<float, Dulo::Role::count> roleFloors {};
    std::array<float, Dulo::Role::count> roleValues {};
    // The role values and rate that the engines' records were last
    // converted from (no rate yet: none were).
    std::array<float, Dulo::Role::count> statesFrom {};
    double statesRate = 0.0;

    // The audio path's own state: engines, clock, buffers and effects.
    TavoEngine tavo;
    PluckEngine pluck;
    std::vector<SliceMessage> sliceMidi;
    bool wasPlaying = false;
    juce::AudioBuffer<float> tavoBus;
    juce::AudioBuffer<float> pluckBus;
    juce::AudioBuffer<float> fxScratch;
    juce::AudioBuffer<float> modBuffers;
    // The vibratos' and movement LFOs' values worked out this block, with a
    // bit per sample for each saying which are.
    static constexpr int numTickSines = 8;
    juce::AudioBuffer<float> tickSines;
    std::vector<uint64_t> tickSinesKnown;
    size_t tickSinesStride = 0;
    juce::Random modRandom;
    float modPhases[10] {};
    // Each phase's step per sample at the clocks, and each ensemble
    // lattice's ratio at its rate.
    Dulo::Kept<ModulationClocks, std::array<float, 10>> modIncrements;
    Dulo::Kept<std::array<float, 2>, std::array<float, 2>> ensembleRatios;
    // The vibratos' and movement LFOs' ramps, in the order of `tickSines`.
    Dulo::PhaseRamp tickPhaseRamps[numTickSines];
    Dulo::PinkNoiseFilter pinkNoise[2];
    Dulo::Phaser phaser;
    Dulo::Ensemble ensemble;
    Dulo::Echo echo;
    Dulo::Chorus chorus;
    Dulo::Svf toneLowpass;
    Dulo::Svf toneHighpass;
    // The tone filters' low-pass and high-pass pitches and the sample rate
    // they were tuned at.
    struct ToneTuning
    {
        float lowpass, hipass, sampleRate;
    };
    Dulo::LastInputs<ToneTuning> toneTunedAt;
    Dulo::Reverb reverbTavo;
    Dulo::Reverb reverbPluck;
    Dulo::DcBlockers outDc;
    Dulo::DcBlockers busDc;
    Dulo::ChainSleep tavoSleep;
    Dulo::ChainSleep pluckSleep;
    Dulo::OwedTime<TavoClocks> tavoOwed;
    Dulo::OwedTime<PluckClocks> pluckOwed;
    // The block's modulation signals are written: the voices read them. A
    // block without voices owes its time to the phases and its draws to the
    // noise, paid when a voice reads them again.
    bool modulationFilled = false;
    Dulo::OwedTime<ModulationClocks> modulationOwed;
    // The role values and the rate are the last block's, so every part's
    // clocks are what they were; a preparation reads the values, and its
    // rate of 0 tells the next block that they may have changed.
    bool clocksStand = false;
    double lastBlockRate = 0.0;
    int64_t noiseOwed = 0;

    // Lowers a flag that another thread raises, and says whether it was
    // raised. The audio thread calls it every block: a plain load first, as
    // the flag is seldom raised, then the exchange, which reads the latest
    // raise (one racing the load is taken in the next block).
    static bool takeFlag (std::atomic<bool>& flag) noexcept
    {
        return flag.load (std::memory_order_relaxed) && flag.exchange (false, std::memory_order_acq_rel);
    }

    void tellHostProgramChanged();
    void selectChangedProgram (int index);

    // The value of the parameter in a role slot for the present block.
    float param (int slot) const noexcept { return roleValues[(size_t) slot]; }
    bool readRoleValues() noexcept;

    void ensureScratch (int numSamples);
    void updateStates (double sampleRate) noexcept;
    void convertStates (double sampleRate) noexcept;
    void updateSettings (Dulo::EngineSettings& settings, int monoSlot, int retriggerSlot, int bendSlot, int k) noexcept;

    void silenceAll() noexcept;
    void announceRestoredValues();
    Dulo::Arpeggiator::Clock readClock (double sampleRate);
    void fillModulation (int numSamples) noexcept;
    ModulationClocks modulationClocks() const noexcept;
    const std::array<float, 10>& modulationIncrements (const ModulationClocks& clocks) noexcept;
    void restModulation (int numSamples) noexcept;
    void advancePhases (const ModulationClocks& clocks, int numSamples) noexcept;
    void settleModulation (int chunkSamples) noexcept;

    // A sub-block's events: its MIDI messages gathered and routed; the
    // arpeggiators hear the keys and step; the voices render up to its
    // start when anything is to reach them there; then the waiting note-offs,
    // the messages and the arpeggiators' notes reach the voices.
    void playBlock (juce::MidiBuffer& midi, const Dulo::Arpeggiator::Clock& clock, int n);
    void gatherMidi (juce::MidiBufferIterator& event, juce::MidiBufferIterator end, int sliceEnd);
    void stepArpeggiators (const Dulo::Arpeggiator::Clock& clock, int start, int count);
    bool sliceHasEvents() const noexcept;
    void renderVoices (int start, int end, int blockSamples) noexcept;
    void playSlice();

    void runChains (juce::AudioBuffer<float>& out, int numSamples) noexcept;
    void settleChainClocks() noexcept;
    void conditionBuses (int numSamples) noexcept;
    // Phaser, ensemble, tone filters, echo, reverb and pan; writes the output.
    void runTavoChain (juce::AudioBuffer<float>& out, int numSamples) noexcept;
    void tuneToneFilters (float sampleRate) noexcept;
    const std::array<float, 2>& ensembleRatiosAt (float rate1, float rate2) noexcept;
    TavoClocks tavoClocks() const noexcept;
    void restTavoChain (const TavoClocks& clocks, int numSamples) noexcept;
    Dulo::ChainSleep::Peaks tavoChainPeaks() const noexcept;
    void clearTavoChain() noexcept;
    // Chorus, reverb, level and pan; adds into the output.
    void runPluckChain (juce::AudioBuffer<float>& out, int numSamples) noexcept;
    PluckClocks pluckClocks() const noexcept;
    void restPluckChain (const PluckClocks& clocks, int numSamples) noexcept;
    Dulo::ChainSleep::Peaks pluckChainPeaks() const noexcept;
    void clearPluckChain() noexcept;
    std::optional<Dulo::Chorus::Settings> chorusSettings() const noexcept;
    // Half the patch trim, a DC blocker and tanh on both output channels;
    // on silent chains, nothing once its blockers are still.
    void runOutputStage (juce::AudioBuffer<float>& out, int numSamples, bool chainsSilent) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DuloProcessor)
};
