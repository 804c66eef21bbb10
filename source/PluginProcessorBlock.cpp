#include "PluginProcessor.h"

#include "ParamsRoles.h"
#include "engine/Pitch.h"

#include <algorithm>
#include <cmath>

using namespace Dulo;

// One block: program change, restored values told to the host, the
// parameter values it reads, engine state (converted again only where the
// values were read again or the rate changed) and host clock, then 32-sample
// sub-blocks of events and voices into the two mono buses, which are
// conditioned and run through both effect chains and the output stage.
//
// The voices render lazily: up to a sub-block's start only when an event is
// about to reach them there, else on through the next sub-blocks in one call
// (a voice renders the same samples in one call as in pieces). The
// modulation signals are written for the whole block before the first voice
// renders, and not at all in a block without voices.
void DuloProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    const double sr = getSampleRate();

    ensureScratch (n);
    buffer.clear();
    if (! (sr > 0.0))
    {
        midi.clear();
        return;
    }

    if (takeFlag (programChangePending))
        silenceAll();
    announceRestoredValues();
    clocksStand = ! readRoleValues() && sr == lastBlockRate;
    lastBlockRate = sr;
    if (! clocksStand || sr != statesRate)
        updateStates (sr);
    const auto clock = readClock (sr);

    tavoBus.clear (0, 0, n);
    pluckBus.clear (0, 0, n);
    tavo.beginBlock();
    pluck.beginBlock();
    modulationFilled = false;
    if (! midi.isEmpty() || ! tavo.restsThrough (clock) || ! pluck.restsThrough (clock))
        playBlock (midi, clock, n);
    if (! modulationFilled)
        restModulation (n);

    runChains (buffer, n);
}

// The block's sub-blocks: their MIDI, arpeggiator steps and notes, and the
// voices rendered up to where events reach them, then to the block's end.
// (A block without MIDI in which both engines rest would change nothing
// here, and is not played.)
void DuloProcessor::playBlock (juce::MidiBuffer& midi, const Arpeggiator::Clock& clock, int n)
{
    int renderedTo = 0;
    auto event = midi.cbegin();
    for (int start = 0; start < n; start += subBlock)
    {
        const int count = std::min (subBlock, n - start);
        gatherMidi (event, midi.cend(), start + count);
        stepArpeggiators (clock, start, count);
        if (sliceHasEvents())
        {
            renderVoices (renderedTo, start, n);
            renderedTo = start;
        }
        playSlice();
    }
    renderVoices (renderedTo, n, n);
    midi.clear();
}

// Each chain runs while its engine sounds and on until its tail has died
// away, then sleeps (ChainSleep) until its engine sounds again, owing its
// time at its clocks (taken again only when they may have changed); while both
// sleep the buses are not conditioned (both are silent and their blockers
// cleared) and the output stage runs only until its blockers are still.
void DuloProcessor::runChains (juce::AudioBuffer<float>& out, int numSamples) noexcept
{
    const bool tavoSounded = tavo.soundedThisBlock();
    const bool pluckSounded = pluck.soundedThisBlock();
    const bool tavoRuns = tavoSleep.runs (tavoSounded);
    const bool pluckRuns = pluckSleep.runs (pluckSounded);
    if (tavoRuns || pluckRuns)
        conditionBuses (numSamples);

    const auto restTavo = [this] (const TavoClocks& clocks, int count) { restTavoChain (clocks, count); };
    if (tavoRuns)
    {
        tavoOwed.settle (restTavo);
        runTavoChain (out, numSamples);
        if (tavoSleep.fallsAsleep (tavoSounded, numSamples, [this] { return tavoChainPeaks(); }))
            clearTavoChain();
    }
    else if (! (clocksStand && tavoOwed.addAtOwedSettings (numSamples, restTavo)))
    {
        tavoOwed.add (tavoClocks(), numSamples, restTavo);
    }

    const auto restPluck = [this] (const PluckClocks& clocks, int count) { restPluckChain (clocks, count); };
    if (pluckRuns)
    {
        pluckOwed.settle (restPluck);
        runPluckChain (out, numSamples);
        if (pluckSleep.fallsAsleep (pluckSounded, numSamples, [this] { return pluckChainPeaks(); }))
            clearPluckChain();
    }
    else if (! (clocksStand && pluckOwed.addAtOwedSettings (numSamples, restPluck)))
    {
        pluckOwed.add (pluckClocks(), numSamples, restPluck);
    }

    runOutputStage (out, numSamples, ! tavoRuns && ! pluckRuns);
}

// The time sleeping chains owe, paid on their effects as they are, before a
// preparation restarts their clocks or changes the rate they run at.
void DuloProcessor::settleChainClocks() noexcept
{
    tavoOwed.settle ([this] (const TavoClocks& clocks, int count) { restTavoChain (clocks, count); });
    pluckOwed.settle ([this] (const PluckClocks& clocks, int count) { restPluckChain (clocks, count); });
}

// Program change and controllers 120 and 123: every voice stops at once and
// both arpeggiators forget their notes; effect tails ring on.
void DuloProcessor::silenceAll() noexcept
{
    tavo.silence();
    pluck.silence();
}

// A host that gives no position in beats gives the arpeggiators nothing to
// step on, playing or not: they run on their own clock then, as without a
// play head, at the host's tempo when it gives one. When the transport
// starts, the step it starts on is taken even when it was the last one.
Dulo::Arpeggiator::Clock DuloProcessor::readClock (double sampleRate)
{
    Arpeggiator::Clock clock;
    double bpm = defaultBpm;
    if (auto* playHead = getPlayHead())
    {
        if (const auto position = playHead->getPosition())
        {
            bpm = position->getBpm().orFallback (defaultBpm);
            if (const auto ppq = position->getPpqPosition())
            {
                clock.hasPosition = true;
                clock.isPlaying = position->getIsPlaying();
                clock.ppq = *ppq;
            }
        }
    }
    clock.beatsPerSample = bpm / 60.0 / sampleRate;

    if (clock.isPlaying && ! wasPlaying)
    {
        tavo.arp.forgetLastStep();
        pluck.arp.forgetLastStep();
    }
    wasPlaying = clock.isPlaying;
    return clock;
}

// The MIDI messages before `sliceEnd`, notes routed by key range; other
// messages are left out.
void DuloProcessor::gatherMidi (juce::MidiBufferIterator& event, juce::MidiBufferIterator end, int sliceEnd)
{
    sliceMidi.clear();
    for (; event != end && (*event).samplePosition < sliceEnd; ++event)
    {
        const auto message = (*event).getMessage();
        if (message.isNoteOn() || message.isNoteOff())
        {
            const int key = message.getNoteNumber();
            const bool inTavo = rangeKey (param (Role::Osc1LowerRange)) <= key && key <= rangeKey (param (Role::Osc1UpperRange));
            const bool inPluck = rangeKey (param (Role::Osc2LowerRange)) <= key && key <= rangeKey (param (Role::Osc2UpperRange));
            const auto kind = message.isNoteOn() ? SliceMessage::keyOn : SliceMessage::keyOff;
            sliceMidi.push_back ({ kind, inTavo, inPluck, key, message.getFloatVelocity() });
        }
        else if (message.isControllerOfType (120) || message.isControllerOfType (123))
        {
            sliceMidi.push_back ({ SliceMessage::allOff, true, true, 0, 0.0f });
        }
        else if (message.isPitchWheel())
        {
            const float position = (float) (message.getPitchWheelValue() - 8192) / 8192.0f;
            sliceMidi.push_back ({ SliceMessage::wheel, true, true, 0, position });
        }
    }
}

// The arpeggiators hear the sub-block's keys, then step over it.
void DuloProcessor::stepArpeggiators (const Arpeggiator::Clock& clock, int start, int count)
{
    for (const auto& m : sliceMidi)
    {
        if (m.kind == SliceMessage::keyOn)
        {
            if (m.inTavo)
                tavo.arpKeyOn (m.key, m.value);
            if (m.inPluck)
                pluck.arpKeyOn (m.key, m.value);
        }
        else if (m.kind == SliceMessage::keyOff)
        {
            if (m.inTavo)
                tavo.arpKeyOff (m.key);
            if (m.inPluck)
                pluck.arpKeyOff (m.key);
        }
        else if (m.kind == SliceMessage::allOff)
        {
            tavo.arpAllOff();
            pluck.arpAllOff();
        }
    }
    const double sampleRate = getSampleRate();
    tavo.stepArp (clock, start, count, sampleRate);
    pluck.stepArp (clock, start, count, sampleRate);
}

bool DuloProcessor::sliceHasEvents() const noexcept
{
    return ! sliceMidi.empty() || tavo.needsRender() || pluck.needsRender();
}

void DuloProcessor::renderVoices (int start, int end, int blockSamples) noexcept
{
    if (end <= start)
        return;
    if (! modulationFilled && (tavo.hasActiveVoice() || pluck.hasActiveVoice()))
        fillModulation (blockSamples);
    tavo.render (tavoBus.getWritePointer (0), start, end - start);
    pluck.render (pluckBus.getWritePointer (0), start, end - start);
}

// The note-offs that waited for the last sub-block to render apply first,
// then the sub-block's messages in order, then the arpeggiators' notes.
void DuloProcessor::playSlice()
{
    tavo.endSlice();
    pluck.endSlice();
    for (const auto& m : sliceMidi)
    {
        switch (m.kind)
        {
            case SliceMessage::keyOn:
                if (m.inTavo)
                    tavo.keyOn (m.key, m.value);
                if (m.inPluck)
                    pluck.keyOn (m.key, m.value);
                break;
            case SliceMessage::keyOff:
                if (m.inTavo)
                    tavo.keyOff (m.key);
                if (m.inPluck)
                    pluck.keyOff (m.key);
                break;
            case SliceMessage::allOff:
                tavo.allOff();
                pluck.allOff();
                break;
            case SliceMessage::wheel:
                tavo.wheel (m.value);
                pluck.wheel (m.value);
                break;
        }
    }
    tavo.playArpNotes();
    pluck.playArpNotes();
}

// Each bus: a non-finite sample becomes 0, the rest is held to +-50, then a
// 5 Hz DC blocker. Both buses run in one pass, their blockers' recursions
// side by side, in a local copy that the sample stores cannot alias.
void DuloProcessor::conditionBuses (int numSamples) noexcept
{
    const float pole = 1.0f - 31.415928f / (float) getSampleRate();
    auto clean = [] (float x) { return std::isfinite (x) ? juce::jlimit (-50.0f, 50.0f, x) : 0.0f; };
    auto* tavo = tavoBus.getWritePointer (0);
    auto* pluck = pluckBus.getWritePointer (0);
    DcBlockers dc = busDc;
    for (int i = 0; i < numSamples; ++i)
    {
        tavo[i] = dc.process (0, clean (tavo[i]), pole);
        pluck[i] = dc.process (1, clean (pluck[i]), pole);
    }
    busDc = dc;
}
