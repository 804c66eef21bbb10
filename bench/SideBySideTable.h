#pragma once

#include "SideBySideRows.h"
#include "SideBySideRun.h"

#include <cstdio>
#include <vector>

namespace Dulo::SideBySide
{
// The side-by-side table: a cell per row and plug-in holding each round's
// costs. It shows the median of all the cell's runs and flags the cell when
// its rounds' medians differ by more than 5% of that median: the machine's
// speed drifted while the table ran, or the plug-in's cost varies from run to
// run, and the figure is less sure than its neighbours.
struct Cell
{
    std::vector<std::vector<double>> rounds; // each round's costs
    bool notInstalled = false;

    // Keeps a measured result's cost.
    void add (size_t round, const RunResult& result);
    bool measured() const;
};

struct Table
{
    std::vector<const Contender*> columns;
    std::vector<const Row*> rows;
    std::vector<std::vector<Cell>> cells; // per row, per column

    Table (std::vector<const Contender*> columns, std::vector<const Row*> rows);
};

constexpr double flaggedSpread = 0.05;

double median (std::vector<double> values);

// The Markdown table, then the rounds' medians of the flagged cells.
void print (std::FILE* out, const Table& table);
} // namespace Dulo::SideBySide
