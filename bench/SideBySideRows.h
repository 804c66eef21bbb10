#pragma once

#include "PluginHost.h"

#include <string>
#include <vector>

namespace Dulo::SideBySide
{
// The rows of the side-by-side table: what every plug-in is played, from
// nothing to a phrase. Held rows press their notes at the first sample and
// hold them; the phrase is a 4-note chord changing every 2 s (C, Am, F, G)
// under a melody of eighth notes at 120 beats a minute, each eighth held for
// most of its length, as a keyboard player's legato would.
struct Row
{
    const char* key;   // on the command line
    const char* label; // in the table
    // The notes of a render of `length` samples at `sampleRate`.
    std::vector<TimedNote> (*notes) (double sampleRate, int length);
};

const std::vector<Row>& rows();

// The row of this key, or null.
const Row* findRow (const std::string& key);

// Whether the row plays any note: a plug-in must then be heard.
bool sounds (const Row& row);
} // namespace Dulo::SideBySide
