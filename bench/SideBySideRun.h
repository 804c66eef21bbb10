#pragma once

#include "PluginHost.h"
#include "SideBySideRows.h"

#include <string>
#include <vector>

namespace Dulo::SideBySide
{
// One measured run: a fresh process pinned to one CPU loads one plug-in at
// its default program, plays it a second of silence, then renders a row and
// reports the process's CPU seconds (every thread's: plug-ins may run their
// own) per rendered second. Loading and the silent second are not timed; some
// plug-ins sound only after it. A process of its own gives every run the same
// start: no caches, heap or threads left by an earlier one.

struct Contender
{
    const char* key;   // on the command line
    const char* label; // in the table
    PluginLocation location;
};

const std::vector<Contender>& contenders();

// The contender of this key, or null.
const Contender* findContender (const std::string& key);

struct RunSettings
{
    double sampleRate = 48000.0;
    int blockSize = 256;
    double seconds = 10.0; // rendered and timed
    int cpu = 0;
};

struct RunResult
{
    enum class Status
    {
        measured,
        notInstalled,
        failed
    };
    Status status = Status::failed;
    double cost = 0.0; // CPU seconds per rendered second
};

// The run in this process, which must have been started for it: its result
// is the only line on standard output, and its warnings are all that reaches
// standard error, not the plug-in's own chatter. It warns when a sounding row
// renders silence or any row renders a sample that is not finite. Returns the
// exit status.
int runHere (const Contender& contender, const Row& row, const RunSettings& settings);

// The run in a fresh process of this program (`--one`, read by main), and
// its result.
RunResult runInChild (const Contender& contender, const Row& row, const RunSettings& settings);
} // namespace Dulo::SideBySide
