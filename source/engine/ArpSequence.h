#pragma once

#include "Arpeggiator.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace Dulo
{
// The arpeggiator's clock step at a beat position: `div` steps per four
// beats. The 1e-9 puts a position that lands a rounding error below a step
// boundary on that step.
inline int64_t arpClockStep (double beats, double div) noexcept
{
    return (int64_t) std::floor (beats * (div * 0.25) + 1e-9);
}

// The step sequence of a note list: every note in list order at the played
// octave, then every note an octave up, and so on over the span; reversed
// for directions 2, 4 and 6. Directions 3 to 6 then run back through the
// sequence in reverse, 3 and 4 without repeating its two ends, 5 and 6
// repeating them. Entries are computed from their index, so the sequence
// needs no storage of its own.
struct ArpSequence
{
    const std::vector<Arpeggiator::Key>& notes;
    int direction;
    int octaves;

    ArpSequence (const std::vector<Arpeggiator::Key>& noteList, int dir, int octaveSpan) noexcept
        : notes (noteList), direction (dir), octaves (octaveSpan / 12 + 1)
    {
    }

    int length() const noexcept
    {
        const int n = baseLength();
        if (! returns() || n < 2)
            return n;
        return keepsEnds() ? 2 * n : 2 * n - 2;
    }

    // Entry `index` (0 .. length() - 1): the note, raised by its octave, and
    // its velocity.
    Arpeggiator::Key operator[] (int index) const noexcept
    {
        const int n = baseLength();
        int position = index;
        if (index >= n)
            position = keepsEnds() ? 2 * n - 1 - index : 2 * n - 2 - index;
        if (reversed())
            position = n - 1 - position;

        const int count = (int) notes.size();
        const auto& key = notes[(size_t) (position % count)];
        return { key.note + 12 * (position / count), key.velocity };
    }

private:
    int baseLength() const noexcept { return (int) notes.size() * octaves; }
    bool reversed() const noexcept { return direction == 2 || direction == 4 || direction == 6; }
    bool returns() const noexcept { return direction >= 3 && direction <= 6; }
    bool keepsEnds() const noexcept { return direction == 5 || direction == 6; }
};
} // namespace Dulo
