#include "Arpeggiator.h"

#include "ArpSequence.h"

#include <algorithm>

namespace Dulo
{
namespace
{
constexpr size_t reservedKeys = 256;
constexpr size_t reservedEvents = 256;
constexpr double gateSeconds = 0.25;

void removeNote (std::vector<Arpeggiator::Key>& list, int note)
{
    list.erase (std::remove_if (list.begin(), list.end(), [note] (const auto& key) { return key.note == note; }),
                list.end());
}

// Orders the events by sample offset, events at one offset in push order.
// They are pushed in order already, so the stable sort (and its temporary
// buffer) is only reached when they are not.
void sortEvents (std::vector<Arpeggiator::Event>& events)
{
    const auto bySample = [] (const Arpeggiator::Event& a, const Arpeggiator::Event& b) { return a.sample < b.sample; };
    if (! std::is_sorted (events.begin(), events.end(), bySample))
        std::stable_sort (events.begin(), events.end(), bySample);
}
} // namespace

Arpeggiator::Arpeggiator()
{
    held.reserve (reservedKeys);
    notes.reserve (reservedKeys);
    events.reserve (reservedEvents);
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

void Arpeggiator::restart() noexcept
{
    reset();
    events.clear();
    lastStep = -1;
    freePpq = 0.0;
    freeRunning = false;
}

// Takes every new step of the sub-block that the gate pattern lets through,
// then ends a note whose gate time is up.
void Arpeggiator::step (const Clock& clock, int start, int count, double sampleRate, const Settings& settings)
{
    events.clear();
    double base = 0.0;
    if (clockBase (clock, start, count, base) && ! staysOnLastStep (clock, base, start, count, settings.div))
    {
        for (int i = 0; i < count; ++i)
        {
            const auto step = arpClockStep (base + (start + i) * clock.beatsPerSample, settings.div);
            if (step == lastStep)
                continue;
            lastStep = step;

            if (settings.gated && (settings.openGates & (1u << (step & 15))) == 0)
                continue;

            takeStep (settings, i, sampleRate);
        }
    }
    countDown (count);
    sortEvents (events);
}

// A clock that runs forward (or stands) steps in order: the step of each
// sample is at least that of the one before, so a sub-block whose first and
// last samples are on the step last taken holds no other.
bool Arpeggiator::staysOnLastStep (const Clock& clock, double base, int start, int count, double div) const noexcept
{
    if (! (clock.beatsPerSample >= 0.0 && div >= 0.0))
        return false;
    const auto stepAt = [&] (int i) { return arpClockStep (base + (start + i) * clock.beatsPerSample, div); };
    return stepAt (0) == lastStep && stepAt (count - 1) == lastStep;
}

bool Arpeggiator::restsThrough (const Clock& clock) const noexcept
{
    if (soundingNote >= 0 || ! events.empty())
        return false;
    return clock.hasPosition ? ! clock.isPlaying : held.empty() && ! freeRunning;
}

// The beat position that sample 0 of the block has on the clock that steps
// the arpeggiator; false when it does not step.
bool Arpeggiator::clockBase (const Clock& clock, int start, int count, double& base) noexcept
{
    if (clock.hasPosition)
    {
        base = clock.ppq;
        return clock.isPlaying;
    }

    if (held.empty())
    {
        freeRunning = false;
        return false;
    }
    if (! freeRunning)
    {
        freePpq = 0.0;
        lastStep = -1;
        freeRunning = true;
    }
    base = freePpq - start * clock.beatsPerSample;
    freePpq += count * clock.beatsPerSample;
    return true;
}

// One clock step at sample offset i: ends the sounding note, then starts the
// next entry of the step sequence.
void Arpeggiator::takeStep (const Settings& settings, int i, double sampleRate)
{
    if (! settings.latch)
        notes = held;

    if (soundingNote >= 0)
    {
        events.push_back ({ i, soundingNote, 0.0f, false });
        soundingNote = -1;
    }

    if (settings.direction == 0 || notes.empty())
    {
        stepIndex = 0;
        return;
    }

    const ArpSequence sequence (notes, settings.direction, settings.octaveSpan);
    const int length = sequence.length();
    const auto entry = sequence[stepIndex % length];
    stepIndex = (stepIndex + 1) % length;

    if (entry.note > 127)
        return;

    soundingNote = entry.note;
    events.push_back ({ i, entry.note, entry.velocity, true });
    offCountdown = i + gateSeconds * sampleRate;
}

// Ends the sounding note when its gate time runs out inside the sub-block.
void Arpeggiator::countDown (int count)
{
    if (soundingNote < 0)
        return;

    if (offCountdown < count)
    {
        events.push_back ({ std::max (0, (int) offCountdown), soundingNote, 0.0f, false });
        soundingNote = -1;
        offCountdown = -1.0;
    }
    else
    {
        offCountdown -= count;
    }
}
} // namespace Dulo
