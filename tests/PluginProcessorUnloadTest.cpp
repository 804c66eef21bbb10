#include "PluginProcessor.h"
#include "ProcessorProbe.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

// Unloading as a plug-in wrapper does it: JUCE's LV2 wrapper deletes the
// processor on the host's thread, while the parameter tree's timer flushes
// values on the message thread. These tests run on a thread of their own
// while the main thread runs the message loop (see main), as in a host.

namespace
{
using Clock = std::chrono::steady_clock;

void moveParameters (DuloProcessor& processor, std::mt19937& rng)
{
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost ((float) (rng() % 1000) / 999.0f);
}
} // namespace

// The parameter tree copies each changed value into its own tree on a timer
// of the message thread; without that the test below would prove nothing.
TEST (DuloProcessorUnload, TheParameterTreeFlushesOnTheMessageThreadHere)
{
    DuloProcessor processor;
    processor.getParameters()[0]->setValueNotifyingHost (0.75f);
    const float value = inside (processor).rawValues[0]->load();
    const auto flushed = [&] {
        const juce::MessageManagerLock lock;
        const auto child = inside (processor).apvts.state.getChildWithProperty ("id", Dulo::paramDefs[0].id);
        return (float) child.getProperty ("value") == value;
    };

    const auto deadline = Clock::now() + std::chrono::seconds (5);
    while (! flushed() && Clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_TRUE (flushed());
}

// Four threads each make processors, keep each alive for 300 ms (past the
// timer's first tick), move every parameter of the live ones so that each
// tick has values to flush, and delete the ones that have lived their time.
// A delete that ran into a tick in flight would read and free the tree under
// it: the sanitizer build reports that within a second when the destructor
// does not hold the message thread off.
TEST (DuloProcessorUnload, DeletedOffTheMessageThreadWhileItsTimerFlushes)
{
    constexpr int threads = 4;
    constexpr auto lifetime = std::chrono::milliseconds (300);
    const auto deadline = Clock::now() + std::chrono::milliseconds (3000);
    std::atomic<int> deletedAfterATick { 0 };

    struct Live
    {
        std::unique_ptr<DuloProcessor> processor;
        Clock::time_point born;
    };

    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([&, t] {
            std::mt19937 rng ((unsigned) t);
            std::vector<Live> processors;
            while (Clock::now() < deadline)
            {
                processors.push_back ({ std::make_unique<DuloProcessor>(), Clock::now() });
                for (auto& live : processors)
                    moveParameters (*live.processor, rng);
                while (! processors.empty() && Clock::now() - processors.front().born > lifetime)
                {
                    processors.erase (processors.begin());
                    ++deletedAfterATick;
                }
                std::this_thread::sleep_for (std::chrono::microseconds (rng() % 10000));
            }
        });
    for (auto& worker : workers)
        worker.join();

    EXPECT_GE (deletedAfterATick.load(), threads) << "too few processors lived past the timer's first tick";
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    auto* messages = juce::MessageManager::getInstance();

    int result = 1;
    std::thread tests ([&] {
        result = RUN_ALL_TESTS();
        messages->stopDispatchLoop();
    });
    messages->runDispatchLoop();
    tests.join();
    return result;
}
