/*
 * Collects the costs of repeated rounds per row and plug-in, then prints them. Cell::add files
 * each measured cost under its round. text shows the median of all the cell's costs, adding a star
 * when the medians of its rounds spread too far apart. print writes the Markdown table, then lists
 * each flagged cell's round medians.
 */
#include "SideBySideTable.h"

#include <algorithm>
#include <string>
#include <utility>

namespace Dulo::SideBySide
{
namespace
{
// Rounds with no measured cost are skipped, so median never receives an empty vector from here.
std::vector<double> roundMedians (const Cell& cell)
{
    std::vector<double> medians;
    for (const auto& costs : cell.rounds)
        if (! costs.empty())
            medians.push_back (median (costs));
    return medians;
}

double cellMedian (const Cell& cell)
{
    std::vector<double> all;
    for (const auto& costs : cell.rounds)
        all.insert (all.end(), costs.begin(), costs.end());
    return median (all);
}

// Example: round medians 0.100, 0.104 and 0.110 spread by 0.010. With a cell median of 0.104 the
// limit is 0.05 × 0.104 = 0.0052, so the cell is flagged. A cell with fewer than two measured
// rounds is never flagged.
bool flagged (const Cell& cell)
{
    const auto medians = roundMedians (cell);
    if (medians.size() < 2)
        return false;
    const auto [low, high] = std::minmax_element (medians.begin(), medians.end());
    return *high - *low > flaggedSpread * cellMedian (cell);
}

std::string text (const Cell& cell)
{
    if (cell.notInstalled)
        return "not installed";
    if (! cell.measured())
        return "failed";
    char figure[32];
    // Example: a median of 0.0123456 in a flagged cell prints as "0.01235 *".
    std::snprintf (figure, sizeof (figure), "%.5f%s", cellMedian (cell), flagged (cell) ? " *" : "");
    return figure;
}
} // namespace

void Cell::add (size_t round, const RunResult& result)
{
    if (result.status != RunResult::Status::measured)
        return;
    // Rounds are grown on demand. Adding to round 2 of an empty cell leaves rounds 0 and 1 empty,
    // and roundMedians skips them.
    if (rounds.size() <= round)
        rounds.resize (round + 1);
    rounds[round].push_back (result.cost);
}

bool Cell::measured() const
{
    return std::any_of (rounds.begin(), rounds.end(), [] (const auto& costs) { return ! costs.empty(); });
}

Table::Table (std::vector<const Contender*> columnsToRun, std::vector<const Row*> rowsToRun)
    : columns (std::move (columnsToRun)),
      rows (std::move (rowsToRun)),
      cells (rows.size(), std::vector<Cell> (columns.size()))
{
}

// values is taken by value, so sorting it leaves the caller's vector untouched. It needs at least
// one value: the callers here pass only measured cells or non-empty rounds.
double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    // Example: for 4 sorted values the result is the mean of the values at indices 1 and 2; for 3
    // values it is the one at index 1.
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

void print (std::FILE* out, const Table& table)
{
    std::fprintf (out, "| notes |");
    for (const auto& column : table.columns)
        std::fprintf (out, " %s |", column->label);
    std::fprintf (out, "\n|---|");
    for (size_t c = 0; c < table.columns.size(); ++c)
        std::fprintf (out, "---|");
    std::fprintf (out, "\n");
    for (size_t r = 0; r < table.rows.size(); ++r)
    {
        std::fprintf (out, "| %s |", table.rows[r]->label);
        for (const auto& cell : table.cells[r])
            std::fprintf (out, " %s |", text (cell).c_str());
        std::fprintf (out, "\n");
    }

    bool first = true;
    for (size_t r = 0; r < table.rows.size(); ++r)
        for (size_t c = 0; c < table.columns.size(); ++c)
            if (const auto& cell = table.cells[r][c]; cell.measured() && flagged (cell))
            {
                // std::exchange returns true only the first time, so the heading is printed once,
                // just before the first flagged cell.
                if (std::exchange (first, false))
                    std::fprintf (out, "\n* the rounds' medians differ by more than %g%%:\n", flaggedSpread * 100.0);
                std::fprintf (out, "  row %s, %s:", table.rows[r]->key, table.columns[c]->label);
                for (const double m : roundMedians (cell))
                    std::fprintf (out, " %.5f", m);
                std::fprintf (out, "\n");
            }
}
} // namespace Dulo::SideBySide
