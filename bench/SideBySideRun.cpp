/*
 * Measures one plug-in on one row and carries the figure between two processes of this program.
 * runInChild forks, re-executes the program with `--one` and the run's settings, and reads the
 * child's standard output through a pipe. In the child, runHere pins the process to a CPU, sends
 * standard output and error to /dev/null and keeps copies of both. It then calls measure, which
 * loads and prepares the plug-in, renders an untimed warm-up and times only the row's render. The
 * child prints the cost on the saved standard output, and its exit status tells the parent whether
 * the cost was measured, failed, or the plug-in was not installed.
 */
#include "SideBySideRun.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Dulo::SideBySide
{
namespace
{
// Exit status for a plug-in that cannot be found. It differs from 0, EXIT_FAILURE and the 127 of a
// failed exec, so runInChild can tell it apart.
constexpr int notInstalledStatus = 3;
constexpr double warmUpSeconds = 1.0;

// A build path without its "..": the VST3 format knows a bundle by its name.
juce::String normalPath (const char* path)
{
    // Example: "build/x/../Dulo.vst3/" becomes "build/Dulo.vst3/" after lexically_normal, then
    // "build/Dulo.vst3" once the trailing slash is trimmed.
    return juce::String (std::filesystem::path (path).lexically_normal().string()).trimCharactersAtEnd ("/");
}

double processCpuSeconds()
{
    timespec t {};
    // CLOCK_PROCESS_CPUTIME_ID sums the CPU time of every thread in the process. Example: 2 s and
    // 500000000 ns give 2.5.
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

// A pid of 0 pins the calling thread. Threads started later inherit its affinity, which is why
// pinning comes before the plug-in is loaded.
bool pinTo (int cpu)
{
    cpu_set_t set;
    CPU_ZERO (&set);
    CPU_SET (cpu, &set);
    return sched_setaffinity (0, sizeof (set), &set) == 0;
}

// Some plug-ins talk on standard output and error all the while they run.
// From here on both go nowhere; the returned descriptor is the one that was
// `descriptor`, for the run's own words.
int silence (int descriptor)
{
    // The copy has to be taken before dup2, or the original stream is lost. devNull can be closed
    // afterwards because `descriptor` now refers to it.
    const int saved = dup (descriptor);
    const int devNull = open ("/dev/null", O_WRONLY);
    dup2 (devNull, descriptor);
    close (devNull);
    return saved;
}

void warnIfUnheard (std::FILE* messages, const juce::AudioBuffer<float>& out, const Contender& contender,
                    const Row& row)
{
    const auto check = checkSignal (out);
    // A peak below 1e-4 (-80 dB) counts as silence. The idle row is allowed to be silent, but a
    // non-finite sample always triggers a warning.
    const bool silent = check.peak < 1.0e-4f;
    if (check.finite && ! (silent && sounds (row)))
        return;
    std::fprintf (messages, "warning: %s, row %s: %s output (peak %g)\n", contender.label, row.key,
                  check.finite ? "silent" : "not finite", (double) check.peak);
}

// The measured cost, or a negative number with the reason in `messages`.
double measure (std::FILE* messages, const Contender& contender, const Row& row, const RunSettings& settings,
                bool& installed)
{
    // Declared first, so it is destroyed last: the plug-in instance below goes away before JUCE is
    // shut down.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioPluginFormatManager formats;
    addHostFormats (formats);

    juce::String error;
    const auto description = findPlugin (formats, contender.location, error);
    // installed only records whether a description was found. If the instance then fails to be
    // created, the run counts as installed and exits with EXIT_FAILURE.
    installed = description != nullptr;
    auto plugin = installed ? formats.createPluginInstance (*description, settings.sampleRate, settings.blockSize, error)
                            : nullptr;
    if (plugin == nullptr)
    {
        std::fprintf (messages, "%s: %s\n", contender.label, error.toRawUTF8());
        return -1.0;
    }
    preparePlugin (*plugin, settings.sampleRate, settings.blockSize);

    juce::AudioBuffer<float> warmUp (2, (int) (warmUpSeconds * settings.sampleRate));
    renderSequence (*plugin, {}, warmUp, settings.blockSize);

    juce::AudioBuffer<float> out (2, (int) (settings.seconds * settings.sampleRate));
    out.clear();
    // The note list is built before the clock starts, so building it is not part of the cost.
    const auto notes = row.notes (settings.sampleRate, out.getNumSamples());
    const double start = processCpuSeconds();
    renderSequence (*plugin, notes, out, settings.blockSize);
    const double cpu = processCpuSeconds() - start;

    warnIfUnheard (messages, out, contender, row);
    // CPU seconds per rendered second. Example: 0.5 CPU seconds over 10 rendered seconds gives
    // 0.05.
    return cpu / settings.seconds;
}
} // namespace

const std::vector<Contender>& contenders()
{
    static const std::vector<Contender> all {
        { "dulo-vst3", "DULO (VST3)", { "VST3", normalPath (DULO_VST3_BUNDLE), {} } },
        { "dulo-lv2", "DULO (LV2)", { "LV2", DULO_LV2_URI, juce::File (normalPath (DULO_LV2_FOLDER)) } },
        { "synthv1", "synthv1", { "LV2", "http://synthv1.sourceforge.net/lv2", {} } },
        { "zynaddsubfx", "ZynAddSubFX", { "LV2", "http://zynaddsubfx.sourceforge.net", {} } },
        { "yoshimi", "Yoshimi", { "LV2", "http://yoshimi.sourceforge.net/lv2_plugin", {} } },
    };
    return all;
}

const Contender* findContender (const std::string& key)
{
    const auto& all = contenders();
    const auto found = std::find_if (all.begin(), all.end(), [&] (const Contender& c) { return key == c.key; });
    return found == all.end() ? nullptr : &*found;
}

int runHere (const Contender& contender, const Row& row, const RunSettings& settings)
{
    if (! pinTo (settings.cpu))
    {
        std::fprintf (stderr, "cannot run on CPU %d\n", settings.cpu);
        return EXIT_FAILURE;
    }
    // Flushes pending stdio output while the descriptors still lead to their real targets; without
    // this, that output would later be written to /dev/null.
    std::fflush (nullptr);
    const int result = silence (STDOUT_FILENO);
    // Line buffering sends each warning out as soon as it is printed.
    std::FILE* messages = fdopen (silence (STDERR_FILENO), "w");
    std::setvbuf (messages, nullptr, _IOLBF, 0);

    bool installed = false;
    const double cost = measure (messages, contender, row, settings, installed);
    if (cost < 0.0)
        return installed ? EXIT_FAILURE : notInstalledStatus;
    // dprintf writes straight to the saved descriptor. Nine significant digits are enough for
    // std::stod in the parent.
    dprintf (result, "%.9g\n", cost);
    return EXIT_SUCCESS;
}

RunResult runInChild (const Contender& contender, const Row& row, const RunSettings& settings)
{
    const std::vector<std::string> arguments { "dulo_side_by_side", "--one", contender.key, row.key,
                                               "--block-size", std::to_string (settings.blockSize),
                                               "--seconds", std::to_string (settings.seconds),
                                               "--cpu", std::to_string (settings.cpu) };
    // The argument strings and argv are built before fork, so after fork the child only calls
    // dup2, close, execv and _exit.
    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);

    int pipeEnds[2];
    if (pipe (pipeEnds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0)
    {
        // Only standard output goes into the pipe. The child's standard error is inherited, so its
        // warnings reach the parent's terminal.
        dup2 (pipeEnds[1], STDOUT_FILENO);
        close (pipeEnds[0]);
        close (pipeEnds[1]);
        // On Linux, /proc/self/exe names this program's own executable.
        execv ("/proc/self/exe", argv.data());
        _exit (127);
    }
    // The parent must close its write end, otherwise read never sees end-of-file and blocks
    // forever. If fork failed, the read below returns 0 right away.
    close (pipeEnds[1]);
    std::string output;
    char chunk[256];
    for (ssize_t n; (n = read (pipeEnds[0], chunk, sizeof (chunk))) > 0;)
        output.append (chunk, (size_t) n);
    close (pipeEnds[0]);

    int status = 0;
    // A child killed by a signal, or a failed fork or wait, gives a failed result (the default
    // RunResult).
    if (child < 0 || waitpid (child, &status, 0) != child || ! WIFEXITED (status))
        return {};
    if (WEXITSTATUS (status) == notInstalledStatus)
        return { RunResult::Status::notInstalled };
    if (WEXITSTATUS (status) != EXIT_SUCCESS || output.empty())
        return {};
    // std::stod reads the leading number, so "0.0123\n" gives 0.0123.
    return { RunResult::Status::measured, std::stod (output) };
}
} // namespace Dulo::SideBySide
