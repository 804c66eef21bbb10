#include "PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>
#include <vector>

// Four processors driven as hosts drive them: each renders on an audio
// thread of its own, every block under the processor's callback lock as
// JUCE's wrappers take it, while a host thread that is not the message
// thread moves parameters, selects and renames programs, reads their names
// and saves and restores whole states (with a changed bank and with the
// factory bank), and the message thread (main) runs every processor's editor
// with its program name poll. Built with ThreadSanitizer (DULO_TSAN) the run
// must draw no report; in every build each output sample must be finite and
// within -1 .. 1. Runs for the seconds given as its argument (default 3).

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int instances = 4;
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

struct Instance
{
    std::unique_ptr<DuloProcessor> processor = std::make_unique<DuloProcessor>();
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::atomic<long> blocks { 0 };
    std::atomic<long> badSamples { 0 };
};

bool inRange (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (const float x = buffer.getSample (c, i); ! std::isfinite (x) || std::abs (x) > 1.0f)
                return false;
    return true;
}

// Blocks under the callback lock; a chord struck every 64 blocks (a program
// change silences the voices) and released 32 blocks later.
void render (Instance& instance, const std::atomic<bool>& running)
{
    auto& processor = *instance.processor;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (long block = 0; running.load (std::memory_order_acquire); ++block)
    {
        midi.clear();
        for (int key = 48; key < 60; key += 4)
        {
            if (block % 64 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, key, 0.9f), 0);
            else if (block % 64 == 32)
                midi.addEvent (juce::MidiMessage::noteOff (1, key), blockSize / 2);
        }
        {
            const juce::ScopedLock lock (processor.getCallbackLock());
            processor.processBlock (buffer, midi);
        }
        if (! inRange (buffer))
            instance.badSamples.fetch_add (1, std::memory_order_relaxed);
        instance.blocks.fetch_add (1, std::memory_order_relaxed);
    }
}

// The host's calls, at random over the instances. `changed` and `factory`
// are saved states with a renamed patch and with the factory bank.
void host (std::vector<std::unique_ptr<Instance>>& all, const juce::MemoryBlock& changed,
           const juce::MemoryBlock& factory, const std::atomic<bool>& running)
{
    std::mt19937 rng (7);
    juce::MemoryBlock saved;
    for (int step = 0; running.load (std::memory_order_acquire); ++step)
    {
        auto& processor = *all[rng() % all.size()]->processor;
        const int program = (int) (rng() % (unsigned) processor.getNumPrograms());
        switch (rng() % 8)
        {
            case 0: processor.setCurrentProgram (program); break;
            case 1: processor.changeProgramName (program, "Host " + juce::String (step)); break;
            case 2: processor.getProgramName (program); break;
            case 3: processor.setStateInformation (changed.getData(), (int) changed.getSize()); break;
            case 4: processor.setStateInformation (factory.getData(), (int) factory.getSize()); break;
            case 5: processor.getStateInformation (saved); break;
            default:
            {
                const auto& parameters = processor.getParameters();
                parameters[(int) (rng() % (unsigned) parameters.size())]->setValueNotifyingHost ((float) (rng() % 1000) / 999.0f);
                break;
            }
        }
        std::this_thread::sleep_for (std::chrono::microseconds (rng() % 200));
    }
}

// The editors' reads besides the name poll: the current patch, as the patch
// file and store actions take it, every 20 ms on the message thread.
struct EditorReads : private juce::Timer
{
    explicit EditorReads (std::vector<std::unique_ptr<Instance>>& instancesToRead) : all (instancesToRead) { startTimer (20); }
    ~EditorReads() override { stopTimer(); }

    void timerCallback() override
    {
        for (auto& instance : all)
            instance->processor->currentPatch();
    }

    std::vector<std::unique_ptr<Instance>>& all;
};

juce::MemoryBlock savedState (DuloProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof (argv[1]) : 3.0;
    const juce::ScopedJuceInitialiser_GUI juce;
    auto* messages = juce::MessageManager::getInstance();

    std::vector<std::unique_ptr<Instance>> all;
    for (int i = 0; i < instances; ++i)
    {
        all.push_back (std::make_unique<Instance>());
        auto& processor = *all.back()->processor;
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        all.back()->editor.reset (processor.createEditorIfNeeded());
    }
    const auto factory = savedState (*all[0]->processor);
    DuloProcessor renamed;
    renamed.changeProgramName (3, "Renamed");
    const auto changed = savedState (renamed);

    std::atomic<bool> running { true };
    const EditorReads editorReads (all);
    std::thread driver ([&] {
        std::vector<std::thread> threads;
        for (auto& instance : all)
            threads.emplace_back ([&] { render (*instance, running); });
        threads.emplace_back ([&] { host (all, changed, factory, running); });
        std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
        running.store (false, std::memory_order_release);
        for (auto& thread : threads)
            thread.join();
        messages->stopDispatchLoop();
    });
    messages->runDispatchLoop();
    driver.join();

    int failures = 0;
    for (size_t i = 0; i < all.size(); ++i)
    {
        const long blocks = all[i]->blocks.load(), bad = all[i]->badSamples.load();
        std::printf ("instance %zu: %ld blocks, %ld out of range\n", i, blocks, bad);
        failures += (blocks == 0 || bad != 0) ? 1 : 0;
        all[i]->processor->editorBeingDeleted (all[i]->editor.get());
        all[i]->editor.reset();
    }
    return failures == 0 ? 0 : 1;
}
