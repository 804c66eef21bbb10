#include "PluginProcessor.h"

#include "ParamsChoices.h"
#include "ParamsRoles.h"
#include "engine/ArpSequence.h"

#include <algorithm>
#include <optional>

using namespace Dulo;

namespace
{
using Events = std::vector<Arpeggiator::Event>;

// An arpeggio note sounds for a quarter second at most, whatever the tempo.
constexpr double gateSeconds = 0.25;

// Arpeggio notes play in the voice pools above the keyboard's 0..127.
constexpr int arpNoteOffset = 128;

// The slot of one of arpeggiator k's roles; the second arpeggiator's slots
// are laid out like the first one's.
int arpSlot (int slot, int k) noexcept { return slot + k * Role::arpSlotCount; }

struct HostClock
{
    double ppq;
    double beatsPerSample;
    bool hasPosition;
    bool isPlaying;
};

// The beat position that sample 0 of the block has on the clock that steps
// an arpeggiator, or none when it does not step. The host's clock counts
// while its transport plays; without a host position the arpeggiator's own
// clock runs while keys are held and restarts at beat 0 after none were.
std::optional<double> clockBase (const HostClock& host, int start, int count, bool keysHeld,
                                 double& freePpq, bool& freeRunning, int64_t& lastStep) noexcept
{
    if (host.hasPosition)
        return host.isPlaying ? std::optional<double> (host.ppq) : std::nullopt;

    if (! keysHeld)
    {
        freeRunning = false;
        return std::nullopt;
    }
    if (! freeRunning)
    {
        freePpq = 0.0;
        lastStep = -1;
        freeRunning = true;
    }
    const double base = freePpq - start * host.beatsPerSample;
    freePpq += count * host.beatsPerSample;
    return base;
}

// One clock step at sample offset i: ends the sounding note, then starts the
// next entry of the step sequence, which is built afresh from the note list.
void takeStep (Arpeggiator& arp, const Arpeggiator::Settings& settings, int i, double sampleRate, Events& events)
{
    if (! settings.latch)
        arp.notes = arp.held;

    if (arp.soundingNote >= 0)
    {
        events.push_back ({ i, arp.soundingNote, 0.0f, false });
        arp.soundingNote = -1;
    }

    if (settings.direction == 0 || arp.notes.empty())
    {
        arp.stepIndex = 0;
        return;
    }

    const ArpSequence sequence (arp.notes, settings.direction, settings.octaveSpan);
    const int length = sequence.length();
    const auto entry = sequence[arp.stepIndex % length];
    arp.stepIndex = (arp.stepIndex + 1) % length;

    if (entry.note > 127)
        return;

    arp.soundingNote = entry.note;
    events.push_back ({ i, entry.note, entry.velocity, true });
    arp.offCountdown = i + gateSeconds * sampleRate;
}

// Ends the sounding note when its gate time runs out inside the sub-block.
void countDown (Arpeggiator& arp, int count, Events& events)
{
    if (arp.soundingNote < 0)
        return;

    if (arp.offCountdown < count)
    {
        events.push_back ({ std::max (0, (int) arp.offCountdown), arp.soundingNote, 0.0f, false });
        arp.soundingNote = -1;
        arp.offCountdown = -1.0;
    }
    else
    {
        arp.offCountdown -= count;
    }
}

// Orders the events by sample offset, events at one offset in push order.
// They are pushed in order already, so the stable sort (and its temporary
// buffer) is only reached when they are not.
void sortEvents (Events& events)
{
    const auto bySample = [] (const Arpeggiator::Event& a, const Arpeggiator::Event& b) { return a.sample < b.sample; };
    if (! std::is_sorted (events.begin(), events.end(), bySample))
        std::stable_sort (events.begin(), events.end(), bySample);
}

template <typename PartType, typename State>
void dispatch (const Events& events, PartType& part, const State& state, bool mono, bool retrigger)
{
    for (const auto& e : events)
    {
        if (e.isOn)
            part.noteOn (e.note + arpNoteOffset, e.velocity, state, mono, retrigger);
        else
            part.noteOff (e.note + arpNoteOffset, state, mono, retrigger);
    }
}
} // namespace

// Per arpeggiator: choose the clock, take every new step of the sub-block
// that the gate pattern lets through, end a note whose gate time is up, and
// send the events in sample order to the engine's voice pool.
void DuloProcessor::runArps (int start, int count, double ppq, double beatsPerSample, bool hasPosition, bool isPlaying)
{
    const HostClock host { ppq, beatsPerSample, hasPosition, isPlaying };
    const double sampleRate = getSampleRate();

    for (int k = 0; k < 2; ++k)
    {
        auto& arp = arps[(size_t) k];
        const auto& settings = arpSettings[k];
        arpEvents.clear();

        const auto base = clockBase (host, start, count, ! arp.held.empty(),
                                     freeClockPpq[k], freeClockRunning[k], lastStep[k]);
        if (base.has_value())
        {
            const int divSlot = arpSlot (Role::Arpeg1ClockDivide, k);
            const double div = choiceNumber (ids()[divSlot], juce::roundToInt (param (divSlot)));
            const bool gated = juce::roundToInt (param (arpSlot (Role::Arpeg1GateOnoff, k))) == 1;

            for (int i = 0; i < count; ++i)
            {
                const auto step = arpClockStep (*base + (start + i) * beatsPerSample, div);
                if (step == lastStep[k])
                    continue;
                lastStep[k] = step;

                const int gate = Role::Arpeg1GatePosition1 + (int) (step & 15);
                if (gated && param (arpSlot (gate, k)) < 5.0f)
                    continue;

                takeStep (arp, settings, i, sampleRate, arpEvents);
            }
        }

        countDown (arp, count, arpEvents);
        sortEvents (arpEvents);

        if (! arpEvents.empty())
            renderVoicesTo (start);
        if (k == 0)
            dispatch (arpEvents, tavoPart, tavoState, monoMode[0], retrigger[0]);
        else
            dispatch (arpEvents, pluckPart, pluckState, monoMode[1], retrigger[1]);
    }
}
