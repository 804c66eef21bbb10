#pragma once

#include "PluginProcessorPatch.h"

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <string>

struct ProcessorProbe;

namespace Dulo
{
// The bank of patches: the factory's, or one loaded from a file or restored
// from a saved state. Its methods keep its rules: every patch holds one
// value per parameter, names are stored without commas or control
// characters and hold at most 40 characters, and every change but reloading
// the factory bank marks it modified (a saved state then carries it).
//
// Threads. A host may call getNumPrograms, getCurrentProgram,
// setCurrentProgram, getProgramName, changeProgramName, getStateInformation
// and setStateInformation from any thread but the audio thread, and from more
// than one: Ardour's VST3 host selects programs and restores states from a
// thread of its own while JUCE runs the editor on the message thread. The
// editor reads the bank there (its 100 ms program name poll, its menus and
// files) and changes it there (store, patch and bank files, the factory
// bank). So the bank keeps its patches, name and modified mark behind a lock
// of its own, which every method holds only while it copies them in or out:
// what it reads comes back as a copy (a patch, a name, every patch), never as
// a reference into the bank. Nothing calls out under the lock: the processor
// selects a program by copying its patch and then pushing the values into the
// parameters (which tells the host) with the lock released, so a host that
// reads the bank from another thread while it hears of the change does not
// wait on it. The current program is the processor's atomic, not the
// bank's. Each call leaves the bank whole; a sequence of calls is not one
// step (a program selected while another thread replaces the bank may push
// a patch of the bank that was). The audio thread (processBlock) never
// touches the bank nor its lock: it reads only the processor's atomic trim
// and pending program change. The factory trims are made once, on
// construction, and never change, so they are read without the lock.
class Bank
{
public:
    static constexpr const char* factoryName = "DULO factory";

    // The factory bank.
    Bank();

    int size() const;

    // A copy of the patch at `index`, or nothing outside the bank.
    std::optional<Patch> patch (int index) const;

    // The name of the patch at `index`, or an empty one outside the bank.
    juce::String patchName (int index) const;

    // A copy of every patch.
    juce::Array<Patch> all() const;

    juce::String name() const;
    bool isModified() const;

    // The trim of each factory patch, by its name.
    const std::map<juce::String, float>& factoryTrims() const noexcept { return trims; }

    // Rebuilds the bank from the embedded factory data, named "DULO factory"
    // and no longer modified.
    void restoreFactory();

    // Trimmed, commas and control characters turned into blanks, at most 40
    // characters; an empty name, or an index outside the bank, changes
    // nothing. True when the name was stored.
    bool rename (int index, const juce::String& newName);

    // Replaces the patch at `index`, completed to one value per parameter.
    void store (int index, Patch patch);

    // Replaces the whole bank; an empty list changes nothing. Returns the
    // bank's size after it.
    int replace (juce::Array<Patch> newPatches, const juce::String& newName);

    // Names the bank (after it was saved to a file).
    void setName (const juce::String& newName);

    // What a saved state carries of a modified bank: its name and text
    // (see toText).
    struct Saved
    {
        juce::String name;
        std::string text;
    };

    // The bank's name and text while it is modified; nothing for the
    // factory bank.
    std::optional<Saved> savedForm() const;

    // The patches as a saved state carries them, in UTF-8: one line per
    // patch, its name, trim to four decimals, then the values to five
    // decimals, comma separated, each line ended by a line feed.
    static std::string toText (const juce::Array<Patch>& patches);

    // The patches of such a text; a line with fewer than a name and a trim
    // gives none, a missing value its parameter's default.
    static juce::Array<Patch> patchesFromText (const juce::String& text);

private:
    friend struct ::ProcessorProbe;

    explicit Bank (juce::Array<Patch> factory);

    const std::map<juce::String, float> trims;
    juce::CriticalSection lock;
    juce::Array<Patch> patches;
    juce::String bankName { factoryName };
    bool modified = false;
};
} // namespace Dulo
