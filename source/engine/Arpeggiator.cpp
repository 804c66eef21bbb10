#include "Arpeggiator.h"

#include <algorithm>

namespace Dulo
{
namespace
{
constexpr size_t reservedKeys = 256;

void removeNote (std::vector<Arpeggiator::Key>& list, int note)
{
    list.erase (std::remove_if (list.begin(), list.end(), [note] (const auto& key) { return key.note == note; }),
                list.end());
}
} // namespace

Arpeggiator::Arpeggiator()
{
    held.reserve (reservedKeys);
    notes.reserve (reservedKeys);
}

void Arpeggiator::noteOn (int note, float velocity, const Settings& settings)
{
    if (settings.latch && held.empty())
        notes.clear();

    held.push_back ({ note, velocity });
    removeNote (notes, note);
    notes.push_back ({ note, velocity });

    if (! settings.latch)
        notes = held;
}

void Arpeggiator::noteOff (int note)
{
    removeNote (held, note);
}

void Arpeggiator::reset() noexcept
{
    held.clear();
    notes.clear();
    stepIndex = 0;
    soundingNote = -1;
    offCountdown = -1.0;
}
} // namespace Dulo
