#include "PluginHost.h"
#include "SignalMeasure.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <thread>

// The built plug-in as JUCE's own VST3 and LV2 hosting classes see it: its
// parameters, programs, sound and saved state, the same checks for each
// format given on the command line.

namespace
{
std::vector<Dulo::PluginLocation> locations;
juce::AudioPluginFormatManager* formats = nullptr;

constexpr int numParams = 150;
constexpr int numPrograms = 128;

// A choice parameter's items as the fixture writes them: split at ",", blank
// items dropped, trimmed; "label=value" carries its value, any other item
// stands for its position.
struct ChoiceItems
{
    std::vector<juce::String> labels;
    std::vector<float> values;
};

ChoiceItems choiceItems (const ExpectedParam& row)
{
    ChoiceItems items;
    for (auto item : juce::StringArray::fromTokens (row.choiceText, ",", ""))
    {
        item = item.trim();
        if (item.isEmpty())
            continue;
        const int equals = item.indexOfChar ('=');
        items.labels.push_back (equals < 0 ? item : item.substring (0, equals).trim());
        items.values.push_back (equals < 0 ? (float) items.values.size() : item.substring (equals + 1).getFloatValue());
    }
    return items;
}

bool isChoice (const ExpectedParam& row) { return ! row.choiceText.empty(); }

// The item a stored value selects: the nearest list value, the first on a tie.
int choicePosition (const ExpectedParam& row, float value)
{
    const auto values = choiceItems (row).values;
    int best = 0;
    for (int k = 1; k < (int) values.size(); ++k)
        if (std::abs (values[(size_t) k] - value) < std::abs (values[(size_t) best] - value))
            best = k;
    return best;
}

struct FactoryProgram
{
    juce::String name;
    std::vector<float> values;
};

// assets/factory.csv: a program a line, its name then one value a parameter.
const std::vector<FactoryProgram>& factoryPrograms()
{
    static const auto programs = [] {
        std::vector<FactoryProgram> result;
        std::ifstream file (DULO_FACTORY_CSV);
        for (std::string line; std::getline (file, line);)
        {
            const auto fields = juce::StringArray::fromTokens (juce::String (line).trimEnd(), ",", "");
            FactoryProgram program { fields[0], {} };
            for (int i = 1; i < fields.size(); ++i)
                program.values.push_back (fields[i].getFloatValue());
            result.push_back (program);
        }
        return result;
    }();
    return programs;
}

// A host's number text, whatever decimals it prints.
double number (const juce::String& text) { return text.getDoubleValue(); }

class JuceHostTest : public ::testing::TestWithParam<Dulo::PluginLocation>
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    void SetUp() override
    {
        juce::String error;
        plugin = Dulo::loadPlugin (*formats, GetParam(), sampleRate, blockSize, error);
        ASSERT_NE (plugin, nullptr) << error.toStdString();
        Dulo::preparePlugin (*plugin, sampleRate, blockSize);
        mapParameters();
    }

    void TearDown() override { plugin.reset(); }

    bool isLv2() const { return GetParam().formatName == "LV2"; }

    // The host parameter of each fixture row. The VST3 wrapper keeps the
    // plug-in's order and numbers ids by hashing, so rows go by position; an
    // LV2 host lists the plug-in's lv2:Parameter URIs in their sorted order,
    // so rows go by the id that ends the URI.
    void mapParameters()
    {
        const auto& hostParams = plugin->getParameters();
        for (const auto& row : expectedParams())
        {
            juce::AudioProcessorParameter* found = nullptr;
            if (isLv2())
            {
                for (auto* p : hostParams)
                    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
                        if (hosted->getParameterID().endsWith (":" + juce::String (row.id)))
                            found = p;
            }
            else if (row.index < hostParams.size())
            {
                found = hostParams[row.index];
            }
            params.push_back (found);
        }
    }

    bool allMapped() const { return std::find (params.begin(), params.end(), nullptr) == params.end(); }

    // Every parameter's value in the fixture's units, or for a choice its item.
    std::vector<float> hostValues() const
    {
        std::vector<float> values;
        for (const auto& row : expectedParams())
        {
            const float normalised = params[(size_t) row.index]->getValue();
            values.push_back (isChoice (row) ? (float) juce::roundToInt (normalised * (float) (choiceItems (row).labels.size() - 1))
                                             : row.min + normalised * (row.max - row.min));
        }
        return values;
    }

    // The values the host should read for a factory program, as hostValues gives them.
    static std::vector<float> programValues (const FactoryProgram& program)
    {
        std::vector<float> values;
        for (const auto& row : expectedParams())
        {
            const float stored = program.values[(size_t) row.index];
            values.push_back (isChoice (row) ? (float) choicePosition (row, stored) : juce::jlimit (row.min, row.max, stored));
        }
        return values;
    }

    // The names of the parameters whose values differ, continuous ones by more
    // than rounding to the host's float.
    static std::vector<std::string> differences (const std::vector<float>& actual, const std::vector<float>& expected)
    {
        std::vector<std::string> names;
        for (const auto& row : expectedParams())
        {
            const auto i = (size_t) row.index;
            if (std::abs (actual[i] - expected[i]) > 1.0e-4f * (std::abs (row.max - row.min) + 1.0f))
                names.push_back (row.name + " " + std::to_string (actual[i]) + " != " + std::to_string (expected[i]));
        }
        return names;
    }

    // Waits until the host reads `expected`; the differences left, if any.
    std::vector<std::string> settleOn (const std::vector<float>& expected)
    {
        Dulo::settle (*plugin, blockSize, [&] { return differences (hostValues(), expected).empty(); });
        return differences (hostValues(), expected);
    }

    void processBlocks (int count)
    {
        Dulo::settle (*plugin, blockSize, [&] { return count-- == 0; });
    }

    // Selects a program as a host does while audio runs. JUCE's VST3 host
    // also queues the program parameter to the processor, whose wrapper
    // applies the program again on the next block: edits made before that
    // block would be lost, so blocks run first.
    //
    // JUCE's VST3 host takes parameter values from the edit controller's
    // performEdit calls and re-reads them all only on setStateInformation. A
    // program change that the host makes reaches the plug-in off its own
    // message thread, so the wrapper queues the new values to the processor,
    // which reports them as output changes that this host forwards to the
    // controller alone: the host's values stay as they were until it reloads a
    // state, which it does here. An LV2 plug-in sends its values back as
    // patch:Set messages while it runs, which settleOn waits for.
    void selectProgram (int index)
    {
        plugin->setCurrentProgram (index);
        processBlocks (4);
        if (isLv2())
            return;
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        plugin->setStateInformation (state.getData(), (int) state.getSize());
    }

    // The host's program index of a factory program. An LV2 host lists the
    // presets in the sorted order of their URIs (...:preset1, ...:preset10, ...), not
    // in bank order, so LV2 programs go by name.
    int hostProgram (int factoryIndex)
    {
        if (! isLv2())
            return factoryIndex;
        for (int i = 0; i < plugin->getNumPrograms(); ++i)
            if (plugin->getProgramName (i) == factoryPrograms()[(size_t) factoryIndex].name)
                return i;
        return -1;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::vector<juce::AudioProcessorParameter*> params; // by fixture row
};

// Names, order, ranges and defaults as the host reads them, and the
// wrapper's own parameters besides the plug-in's 150.
TEST_P (JuceHostTest, ParametersAsTheHostSeesThem)
{
    ASSERT_EQ ((int) expectedParams().size(), numParams);
    ASSERT_TRUE (allMapped());

    std::set<juce::AudioProcessorParameter*> distinct (params.begin(), params.end());
    EXPECT_EQ ((int) distinct.size(), numParams);

    for (const auto& row : expectedParams())
    {
        SCOPED_TRACE (row.name);
        const auto& p = *params[(size_t) row.index];
        EXPECT_EQ (p.getName (100), juce::String (row.name));

        if (isChoice (row))
        {
            const auto items = (int) choiceItems (row).labels.size();
            EXPECT_TRUE (p.isDiscrete());
            EXPECT_EQ (p.getNumSteps(), items);
            EXPECT_EQ (juce::roundToInt (p.getDefaultValue() * (float) (items - 1)), choicePosition (row, row.defaultValue));
        }
        else
        {
            const double tolerance = 1.0e-5 * (std::abs (row.max - row.min) + 1.0);
            EXPECT_FALSE (p.isDiscrete());
            EXPECT_NEAR (number (p.getText (0.0f, 100)), row.min, tolerance);
            EXPECT_NEAR (number (p.getText (1.0f, 100)), row.max, tolerance);
            EXPECT_NEAR (number (p.getText (p.getDefaultValue(), 100)), row.defaultValue, tolerance);
        }
    }

    // Besides the plug-in's parameters the VST3 wrapper adds a bypass, a
    // program list parameter and, because the plug-in takes MIDI, one hidden
    // parameter per channel for each controller, channel pressure and pitch
    // bend (JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS). The LV2 wrapper's
    // only control port a host shows is "enabled", which JUCE's host turns
    // into a bypass.
    std::vector<juce::String> extras;
    for (auto* p : plugin->getParameters())
        if (distinct.count (p) == 0)
            extras.push_back (p->getName (100));

    std::vector<juce::String> expectedExtras { "Bypass" };
    if (! isLv2())
    {
        expectedExtras.push_back ("Program");
        for (int channel = 0; channel < 16; ++channel)
            for (int controller = 0; controller < 130; ++controller)
                expectedExtras.push_back ("MIDI CC " + juce::String (channel) + "|" + juce::String (controller));
    }
    EXPECT_EQ (extras, expectedExtras);
    ASSERT_NE (plugin->getBypassParameter(), nullptr);
    EXPECT_EQ (plugin->getBypassParameter()->getName (100), "Bypass");

    // A fresh instance plays the first program.
    EXPECT_EQ (differences (hostValues(), programValues (factoryPrograms()[0])), std::vector<std::string>());
}

// The text the host shows at each item of a choice parameter.
TEST_P (JuceHostTest, ChoiceLabelsAtTheirValues)
{
    ASSERT_TRUE (allMapped());
    for (const auto& row : expectedParams())
    {
        if (! isChoice (row))
            continue;
        const auto labels = choiceItems (row).labels;
        const auto last = (float) (labels.size() - 1);

        for (size_t k = 0; k < labels.size(); ++k)
            EXPECT_EQ (params[(size_t) row.index]->getText ((float) k / last, 100), labels[k]) << row.name << " item " << k;
    }
}

// 128 programs named as the factory bank; selecting one gives its values.
TEST_P (JuceHostTest, ProgramsAreTheFactoryBank)
{
    ASSERT_TRUE (allMapped());
    const auto& bank = factoryPrograms();
    ASSERT_EQ ((int) bank.size(), numPrograms);
    ASSERT_EQ (plugin->getNumPrograms(), numPrograms);

    std::multiset<juce::String> hostNames, bankNames;
    for (int i = 0; i < numPrograms; ++i)
    {
        hostNames.insert (plugin->getProgramName (i));
        bankNames.insert (bank[(size_t) i].name);
        if (! isLv2())
        {
            EXPECT_EQ (plugin->getProgramName (i), bank[(size_t) i].name) << "program " << i;
        }
    }
    EXPECT_EQ (hostNames, bankNames);

    for (const int factoryIndex : { 5, 64, 127, 0 })
    {
        SCOPED_TRACE (bank[(size_t) factoryIndex].name);
        const int index = hostProgram (factoryIndex);
        ASSERT_GE (index, 0);
        selectProgram (index);
        EXPECT_EQ (plugin->getCurrentProgram(), index);
        EXPECT_EQ (plugin->getProgramName (plugin->getCurrentProgram()), bank[(size_t) factoryIndex].name);
        EXPECT_EQ (settleOn (programValues (bank[(size_t) factoryIndex])), std::vector<std::string>());
        EXPECT_EQ (plugin->getCurrentProgram(), index);
    }
}

// A held A3 through the default program at one rate and block size after
// another, the last block size odd: the strongest frequency is the note's and
// the output is finite, audible and bounded. The default program's strongest
// partial is the note's fundamental or the octave below it, varying with the
// note and the rate, so the pitch is checked within the octave below the note;
// its eight detuned oscillators spread the peak by some cents.
TEST_P (JuceHostTest, HeldNotePlaysItsPitchAcrossRatesAndBlockSizes)
{
    constexpr int note = 57;
    constexpr double noteHz = 220.0;
    const std::pair<double, int> settings[] { { 48000.0, 512 }, { 44100.0, 512 }, { 96000.0, 64 }, { 48000.0, 257 } };

    for (const auto& [rate, block] : settings)
    {
        SCOPED_TRACE (std::to_string (rate) + " Hz, blocks of " + std::to_string (block));
        Dulo::preparePlugin (*plugin, rate, block);

        // Half a second of onset, then the largest power-of-two stretch
        // strongestFrequency reads at this rate.
        const int onset = (int) (rate / 2);
        const int analysed = rate > 60000.0 ? 131072 : 65536;
        juce::AudioBuffer<float> out (2, onset + analysed);
        Dulo::renderHeldNotes (*plugin, { note }, out, block);

        const auto check = Dulo::checkSignal (out);
        EXPECT_TRUE (check.finite);
        EXPECT_GT (check.peak, 0.01f);
        EXPECT_LT (check.peak, 4.0f);

        const float* left = out.getReadPointer (0, onset);
        const double cents = centsBetween (strongestFrequency ({ left, left + analysed }, rate), noteHz);
        const double fromOctaveBelow = cents + 1200.0;
        EXPECT_LT (std::min (std::abs (cents), std::abs (fromOctaveBelow)), 15.0) << cents << " cents from the note";
    }
}

// A saved state brings back every parameter and the program after the
// program and several parameters have changed.
TEST_P (JuceHostTest, StateRestoresParametersAndProgram)
{
    ASSERT_TRUE (allMapped());
    const auto& bank = factoryPrograms();
    const auto& rows = expectedParams();

    // Program 3 with edits to continuous and choice parameters.
    const int saved = hostProgram (3);
    selectProgram (saved);
    ASSERT_EQ (settleOn (programValues (bank[3])), std::vector<std::string>());

    const std::pair<int, float> edits[] { { 0, 0.8f }, { 10, 0.25f }, { 85, 1.0f / 6.0f }, { 103, 0.9f }, { 146, 1.0f } };
    auto expected = programValues (bank[3]);
    for (const auto& [index, normalised] : edits)
    {
        const auto& row = rows[(size_t) index];
        params[(size_t) index]->setValueNotifyingHost (normalised);
        expected[(size_t) index] = isChoice (row) ? (float) juce::roundToInt (normalised * (float) (choiceItems (row).labels.size() - 1))
                                                  : row.min + normalised * (row.max - row.min);
    }
    ASSERT_EQ (settleOn (expected), std::vector<std::string>());
    // A host's own edits reach an LV2 plug-in while it runs.
    processBlocks (4);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);

    // Another program, other edits.
    const int other = hostProgram (9);
    selectProgram (other);
    for (const auto& [index, normalised] : edits)
        params[(size_t) index]->setValueNotifyingHost (1.0f - normalised);
    processBlocks (4);
    ASSERT_GT (differences (hostValues(), expected).size(), 3u);

    plugin->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (settleOn (expected), std::vector<std::string>());

    // JUCE's LV2 host reports the last preset it applied as the current
    // program; only a VST3 host reads the plug-in's own program back.
    if (! isLv2())
    {
        EXPECT_EQ (plugin->getCurrentProgram(), saved);
        EXPECT_EQ (plugin->getProgramName (plugin->getCurrentProgram()), bank[3].name);
    }
}

// A host may unload the plug-in from a worker thread while its own message
// thread waits for that worker. The plug-in holds its own message thread off
// while it is deleted (its parameter tree flushes on a timer there; the
// unload tests provoke that race), and that must not wait for the host's
// message thread. Each round plays blocks whose parameters change for longer
// than the timer's period, then unloads from a worker while this (the host's
// message) thread only waits for it.
// JUCE's VST3 host cannot do that: it deletes a VST3 plug-in on its own
// message thread (~VST3PluginInstance calls callOnMessageThread).
TEST_P (JuceHostTest, UnloadsFromAWorkerWhileTheHostWaitsForIt)
{
    if (! isLv2())
        GTEST_SKIP() << "JUCE's VST3 host unloads on its message thread only";
    constexpr int rounds = 6;
    constexpr double playedMs = 250.0;
    plugin.reset();

    for (int round = 0; round < rounds; ++round)
    {
        juce::String error;
        auto instance = Dulo::loadPlugin (*formats, GetParam(), sampleRate, blockSize, error);
        ASSERT_NE (instance, nullptr) << error.toStdString();
        Dulo::preparePlugin (*instance, sampleRate, blockSize);

        const auto& hostParams = instance->getParameters();
        const auto end = juce::Time::getMillisecondCounterHiRes() + playedMs;
        for (int block = 0; juce::Time::getMillisecondCounterHiRes() < end; ++block)
        {
            for (int i = 0; i < 150; i += 7)
                hostParams[i]->setValueNotifyingHost ((float) ((block + i) % 10) / 10.0f);
            Dulo::settle (*instance, blockSize, [n = 2]() mutable { return n-- == 0; });
        }

        // A detached worker, so that an unload that never ends fails the test
        // rather than hanging it.
        std::promise<void> done;
        auto unloaded = done.get_future();
        std::thread ([plugin = std::shared_ptr<juce::AudioPluginInstance> (std::move (instance)),
                      done = std::move (done)]() mutable {
            plugin.reset();
            done.set_value();
        }).detach();
        ASSERT_EQ (unloaded.wait_for (std::chrono::seconds (20)), std::future_status::ready)
            << "round " << round << ": the unload waits for the host's message thread";
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, JuceHostTest, ::testing::ValuesIn (locations),
                          [] (const auto& info) { return info.param.formatName.toStdString(); });

// dulo_host_tests [--vst3 <DULO.vst3>] [--lv2 <DULO.lv2> --uri <plug-in URI>],
// GoogleTest's own options passed over.
bool parseLocations (int argc, char** argv)
{
    juce::String lv2Bundle, uri;
    for (int i = 1; i < argc; i += 2)
    {
        const juce::String option (argv[i]);
        if (option.startsWith ("--gtest_"))
        {
            --i;
            continue;
        }
        if (i + 1 == argc)
            return false;
        const auto value = std::filesystem::path (argv[i + 1]).lexically_normal().string();
        if (option == "--vst3")
            locations.push_back ({ "VST3", juce::String (value).trimCharactersAtEnd ("/"), {} });
        else if (option == "--lv2")
            lv2Bundle = juce::String (value).trimCharactersAtEnd ("/");
        else if (option == "--uri")
            uri = argv[i + 1];
        else
            return false;
    }
    if (lv2Bundle.isNotEmpty() != uri.isNotEmpty())
        return false;
    if (lv2Bundle.isNotEmpty())
        locations.push_back ({ "LV2", uri, juce::File (lv2Bundle).getParentDirectory() });
    return ! locations.empty();
}
} // namespace

int main (int argc, char** argv)
{
    // The locations decide the test instances, so they are read before
    // GoogleTest registers them.
    if (! parseLocations (argc, argv))
    {
        std::cerr << "usage: " << argv[0] << " [--vst3 <DULO.vst3>] [--lv2 <DULO.lv2> --uri <URI>]\n";
        return 2;
    }
    ::testing::InitGoogleTest (&argc, argv);

    // The format classes and the plug-ins they load need JUCE's message manager.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioPluginFormatManager manager;
    Dulo::addHostFormats (manager);
    formats = &manager;
    return RUN_ALL_TESTS();
}
