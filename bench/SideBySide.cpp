#include "SideBySideRows.h"
#include "SideBySideRun.h"
#include "SideBySideTable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>

#include <sched.h>

// DULO and peer synths side by side: the same notes played through each
// plug-in hosted by JUCE's format classes, at its default program, costed as
// process CPU seconds per rendered second. Each run is a fresh process pinned
// to one CPU (SideBySideRun.h); the runs go in rounds, each round running
// every row through every plug-in in turn, so that a drift of the machine's
// speed falls on all of them alike. A cell is the median of all its runs.

using namespace Dulo::SideBySide;

namespace
{
struct Options
{
    RunSettings run;
    int rounds = 3;
    int runs = 5; // per round
    std::vector<const Contender*> contenders;
    std::vector<const Row*> rows;
    // The child's run, when this process is one.
    const Contender* oneContender = nullptr;
    const Row* oneRow = nullptr;
};

// The first CPU this process may run on.
int firstAllowedCpu()
{
    cpu_set_t set;
    CPU_ZERO (&set);
    sched_getaffinity (0, sizeof (set), &set);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET (cpu, &set))
            return cpu;
    return 0;
}

std::vector<std::string> split (const std::string& list)
{
    std::vector<std::string> items;
    std::stringstream stream (list);
    for (std::string item; std::getline (stream, item, ',');)
        items.push_back (item);
    return items;
}

std::optional<Options> parse (int argc, char** argv)
{
    Options options;
    options.run.cpu = firstAllowedCpu();
    const auto value = [&] (int& i) { return i + 1 < argc ? std::string (argv[++i]) : std::string(); };
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg (argv[i]);
        if (arg == "--rounds")
            options.rounds = std::atoi (value (i).c_str());
        else if (arg == "--runs")
            options.runs = std::atoi (value (i).c_str());
        else if (arg == "--seconds")
            options.run.seconds = std::atof (value (i).c_str());
        else if (arg == "--block-size")
            options.run.blockSize = std::atoi (value (i).c_str());
        else if (arg == "--cpu")
            options.run.cpu = std::atoi (value (i).c_str());
        else if (arg == "--rows")
            for (const auto& key : split (value (i)))
                options.rows.push_back (findRow (key));
        else if (arg == "--one")
        {
            options.oneContender = findContender (value (i));
            options.oneRow = findRow (value (i));
            if (options.oneContender == nullptr || options.oneRow == nullptr)
                return {};
        }
        else
            options.contenders.push_back (findContender (arg));
    }

    const auto unknown = [] (const auto& list) { return std::find (list.begin(), list.end(), nullptr) != list.end(); };
    if (unknown (options.rows) || unknown (options.contenders) || options.rounds < 1 || options.runs < 1
        || options.run.seconds <= 0.0 || options.run.blockSize < 1 || options.run.cpu < 0)
        return {};
    if (options.rows.empty())
        for (const auto& row : rows())
            options.rows.push_back (&row);
    if (options.contenders.empty())
        for (const auto& contender : contenders())
            options.contenders.push_back (&contender);
    return options;
}

int usage (const char* program)
{
    std::cerr << "usage: " << program
              << " [--rounds N] [--runs N] [--seconds S] [--block-size N] [--cpu N] [--rows ROW,...] [plug-in ...]\n"
              << "  plug-ins (default all):";
    for (const auto& contender : contenders())
        std::cerr << " " << contender.key;
    std::cerr << "\n  rows (default all):";
    for (const auto& row : rows())
        std::cerr << " " << row.key;
    std::cerr << "\n";
    return 2;
}

// Every round runs each row's runs in turn through every plug-in; a plug-in
// found missing is not run again.
Table measure (const Options& options)
{
    Table table (options.contenders, options.rows);

    std::vector<bool> missing (table.columns.size());
    for (int round = 0; round < options.rounds; ++round)
        for (size_t r = 0; r < table.rows.size(); ++r)
        {
            std::cerr << "round " << round + 1 << " of " << options.rounds << ", row " << table.rows[r]->key << "\n";
            for (int run = 0; run < options.runs; ++run)
                for (size_t c = 0; c < table.columns.size(); ++c)
                {
                    if (missing[c])
                        continue;
                    const auto result = runInChild (*table.columns[c], *table.rows[r], options.run);
                    missing[c] = result.status == RunResult::Status::notInstalled;
                    table.cells[r][c].add ((size_t) round, result);
                }
        }

    for (auto& cells : table.cells)
        for (size_t c = 0; c < cells.size(); ++c)
            cells[c].notInstalled = missing[c];
    return table;
}
} // namespace

int main (int argc, char** argv)
{
    const auto options = parse (argc, argv);
    if (! options)
        return usage (argv[0]);
    if (options->oneContender != nullptr)
        return runHere (*options->oneContender, *options->oneRow, options->run);

    // synthv1's Qt needs a platform without a display. The built DULO.lv2 must
    // not be shadowed by one installed in ~/.lv2, which JUCE's LV2 host reads
    // first: the runs get an empty home of their own.
    setenv ("QT_QPA_PLATFORM", "offscreen", 0);
    std::string home = (std::filesystem::temp_directory_path() / "dulo-side-by-side-XXXXXX").string();
    if (mkdtemp (home.data()) == nullptr)
    {
        std::perror ("mkdtemp");
        return EXIT_FAILURE;
    }
    setenv ("HOME", home.c_str(), 1);

    const auto table = measure (*options);
    std::filesystem::remove_all (home);

    std::printf ("CPU seconds per rendered second: %g kHz, %d-sample blocks, %g s per run, each run a fresh process "
                 "on CPU %d; the median of %d runs (%d rounds of %d)\n\n",
                 options->run.sampleRate / 1000.0, options->run.blockSize, options->run.seconds, options->run.cpu,
                 options->rounds * options->runs, options->rounds, options->runs);
    print (stdout, table);
    return EXIT_SUCCESS;
}
