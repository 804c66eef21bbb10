#include "SideBySideRows.h"

#include <algorithm>

namespace Dulo::SideBySide
{
namespace
{
std::vector<TimedNote> held (const std::vector<int>& notes)
{
    std::vector<TimedNote> result;
    for (const int note : notes)
        result.push_back ({ note });
    return result;
}

std::vector<TimedNote> idle (double, int) { return {}; }
std::vector<TimedNote> one (double, int) { return held ({ 60 }); }

// C major around middle C.
std::vector<TimedNote> four (double, int) { return held ({ 60, 64, 67, 72 }); }

// C major spread over four octaves from C2.
std::vector<TimedNote> eight (double, int) { return held ({ 36, 43, 48, 52, 55, 60, 64, 67 }); }

// From C2 up in thirds: under DULO's default program they fill its 12 Tavo
// and 6 Pluck voices.
std::vector<TimedNote> eighteen (double, int)
{
    return held ({ 36, 40, 43, 47, 50, 53, 57, 60, 64, 67, 71, 74, 77, 81, 84, 88, 91, 95 });
}

// One bar of the phrase: its chord and its eight eighth notes.
struct Bar
{
    int chord[4];
    int melody[8];
};

constexpr Bar bars[] {
    { { 48, 52, 55, 60 }, { 72, 76, 79, 76, 77, 76, 74, 72 } }, // C
    { { 45, 52, 57, 60 }, { 69, 72, 76, 72, 74, 72, 71, 69 } }, // Am
    { { 41, 48, 53, 57 }, { 65, 69, 72, 77, 76, 74, 72, 69 } }, // F
    { { 43, 50, 55, 59 }, { 67, 71, 74, 79, 77, 74, 71, 67 } }, // G
};

constexpr double barSeconds = 2.0;
constexpr double eighthSeconds = barSeconds / 8.0;
constexpr double eighthHeld = 0.9; // of an eighth's length
constexpr juce::uint8 chordVelocity = 80;
constexpr juce::uint8 beatVelocity = 100; // an eighth on the beat
constexpr juce::uint8 offBeatVelocity = 84;

// The bars in turn, again from the first when they run out, as long as the
// render lasts. Each chord is released where the next is pressed.
std::vector<TimedNote> phrase (double sampleRate, int length)
{
    const auto sample = [sampleRate] (double seconds) { return (int) (seconds * sampleRate + 0.5); };
    std::vector<TimedNote> notes;
    for (int b = 0; sample (b * barSeconds) < length; ++b)
    {
        const auto& bar = bars[(size_t) b % std::size (bars)];
        const double barStart = b * barSeconds;
        for (const int note : bar.chord)
            notes.push_back ({ note, sample (barStart), sample (barStart + barSeconds), chordVelocity });
        for (int e = 0; e < 8; ++e)
        {
            const double start = barStart + e * eighthSeconds;
            notes.push_back ({ bar.melody[e], sample (start), sample (start + eighthHeld * eighthSeconds),
                               e % 2 == 0 ? beatVelocity : offBeatVelocity });
        }
    }
    return notes;
}
} // namespace

const std::vector<Row>& rows()
{
    static const std::vector<Row> all {
        { "idle", "0 (idle)", idle },
        { "1", "1", one },
        { "4", "4", four },
        { "8", "8", eight },
        { "18", "18", eighteen },
        { "phrase", "a played phrase (eighth notes over a 4-note chord changing every 2 s)", phrase },
    };
    return all;
}

const Row* findRow (const std::string& key)
{
    const auto& all = rows();
    const auto found = std::find_if (all.begin(), all.end(), [&] (const Row& row) { return key == row.key; });
    return found == all.end() ? nullptr : &*found;
}

bool sounds (const Row& row) { return ! row.notes (48000.0, 48000).empty(); }
} // namespace Dulo::SideBySide
