#include "PluginHost.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

// Side-by-side cost of DULO and peer synths hosted through JUCE's format
// classes: the same held chords at 48 kHz in 256-sample blocks, each plug-in
// at its default program, timed as process CPU seconds per rendered second
// (every thread of the process counts: plug-ins may run their own), the
// median of several runs, each run on a fresh instance.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

struct Contender
{
    const char* key;
    const char* label;
    Dulo::PluginLocation location;
};

// A build path without its "..": the VST3 format knows a bundle by its name.
juce::String normalPath (const char* path)
{
    return std::filesystem::path (path).lexically_normal().string();
}

std::vector<Contender> contenders()
{
    return {
        { "dulo-vst3", "DULO (VST3)", { "VST3", normalPath (DULO_VST3_BUNDLE).trimCharactersAtEnd ("/"), {} } },
        { "dulo-lv2", "DULO (LV2)", { "LV2", DULO_LV2_URI, juce::File (normalPath (DULO_LV2_FOLDER).trimCharactersAtEnd ("/")) } },
        { "synthv1", "synthv1 (LV2)", { "LV2", "http://synthv1.sourceforge.net/lv2", {} } },
        { "zynaddsubfx", "ZynAddSubFX (LV2)", { "LV2", "http://zynaddsubfx.sourceforge.net", {} } },
    };
}

struct Chord
{
    const char* label;
    std::vector<int> notes;
};

// Eighteen notes from C2 up in thirds, filling 12 Tavo and 6 Pluck voices
// under DULO's default program; a C major chord around middle C.
const Chord chords[] {
    { "4 notes", { 60, 64, 67, 72 } },
    { "18 notes", { 36, 40, 43, 47, 50, 53, 57, 60, 64, 67, 71, 74, 77, 81, 84, 88, 91, 95 } },
};

double processCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

// CPU seconds per audio second of one run, or a negative number when the
// plug-in does not load; warns when the render is silent or not finite.
double measureRun (juce::AudioPluginFormatManager& formats, const Contender& contender, const Chord& chord,
                   double seconds)
{
    juce::String error;
    auto plugin = Dulo::loadPlugin (formats, contender.location, sampleRate, blockSize, error);
    if (plugin == nullptr)
    {
        std::cerr << contender.label << ": " << error << "\n";
        return -1.0;
    }
    Dulo::preparePlugin (*plugin, sampleRate, blockSize);

    juce::AudioBuffer<float> out (2, (int) (seconds * sampleRate));
    const double start = processCpuSeconds();
    Dulo::renderHeldNotes (*plugin, chord.notes, out, blockSize);
    const double cpu = processCpuSeconds() - start;

    const auto check = Dulo::checkSignal (out);
    if (! check.finite || check.peak < 1.0e-4f)
        std::cerr << "warning: " << contender.label << ", " << chord.label << ": "
                  << (check.finite ? "silent" : "not finite") << " output (peak " << check.peak << ")\n";
    return cpu / seconds;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

int usage (const char* program)
{
    std::cerr << "usage: " << program << " [--runs N] [--seconds S] [plug-in ...]\n  plug-ins:";
    for (const auto& c : contenders())
        std::cerr << " " << c.key;
    std::cerr << " (default: all)\n";
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    int runs = 5;
    double seconds = 20.0;
    std::vector<Contender> chosen;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg (argv[i]);
        if (arg == "--runs" && i + 1 < argc)
        {
            runs = std::atoi (argv[++i]);
            continue;
        }
        if (arg == "--seconds" && i + 1 < argc)
        {
            seconds = std::atof (argv[++i]);
            continue;
        }
        const auto all = contenders();
        const auto found = std::find_if (all.begin(), all.end(), [&] (const auto& c) { return arg == c.key; });
        if (found == all.end())
            return usage (argv[0]);
        chosen.push_back (*found);
    }
    if (chosen.empty())
        chosen = contenders();
    if (runs < 1 || seconds <= 0.0)
        return usage (argv[0]);

    // synthv1's Qt needs a platform without a display. The built DULO.lv2 must
    // not be shadowed by one installed in ~/.lv2, which JUCE's LV2 host reads
    // first: the process gets an empty home of its own.
    setenv ("QT_QPA_PLATFORM", "offscreen", 0);
    const auto home = juce::File::createTempFile ("home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioPluginFormatManager formats;
    Dulo::addHostFormats (formats);

    // Some plug-ins talk on standard output all the while they run: it is
    // silenced until the table is printed; warnings go to standard error.
    std::fflush (stdout);
    const int savedStdout = dup (STDOUT_FILENO);
    const int devNull = open ("/dev/null", O_WRONLY);
    dup2 (devNull, STDOUT_FILENO);

    std::vector<std::vector<std::vector<double>>> costs; // per contender, per chord, per run
    for (const auto& contender : chosen)
    {
        auto& perChord = costs.emplace_back();
        for (const auto& chord : chords)
        {
            std::cerr << contender.label << ", " << chord.label << "\n";
            auto& runCosts = perChord.emplace_back();
            for (int r = 0; r < runs; ++r)
                if (const double cost = measureRun (formats, contender, chord, seconds); cost >= 0.0)
                    runCosts.push_back (cost);
        }
    }

    std::fflush (stdout);
    dup2 (savedStdout, STDOUT_FILENO);
    close (devNull);
    close (savedStdout);

    std::printf ("CPU seconds per audio second, %g kHz, %d-sample blocks, %g s per run, median of %d runs (min - max)\n\n",
                 sampleRate / 1000.0, blockSize, seconds, runs);
    std::printf ("| plug-in | %s | %s |\n|---|---|---|\n", chords[0].label, chords[1].label);
    for (size_t c = 0; c < chosen.size(); ++c)
    {
        std::printf ("| %s |", chosen[c].label);
        for (const auto& runCosts : costs[c])
        {
            if (runCosts.empty())
                std::printf (" not loaded |");
            else
                std::printf (" %.4f (%.4f - %.4f) |", median (runCosts), *std::min_element (runCosts.begin(), runCosts.end()),
                             *std::max_element (runCosts.begin(), runCosts.end()));
        }
        std::printf ("\n");
    }

    home.deleteRecursively();
    return 0;
}
