#pragma once

#include "PluginProcessorPatch.h"

#include <juce_core/juce_core.h>

#include <map>

struct ProcessorProbe;

namespace Dulo
{
// The bank of patches: the factory's, or one loaded from a file or restored
// from a saved state. Its methods keep its rules: every patch holds one
// value per parameter, names are stored without commas or control
// characters and hold at most 40 characters, and every change but reloading
// the factory bank marks it modified (a saved state then carries it).
// It has no lock: the host's program and state calls and the editor's
// actions must not overlap.
class Bank
{
public:
    static constexpr const char* factoryName = "DULO factory";

    // The factory bank.
    Bank();

    int size() const noexcept { return patches.size(); }
    bool contains (int index) const noexcept { return (unsigned) index < (unsigned) patches.size(); }
    const Patch& operator[] (int index) const noexcept { return patches.getReference (index); }
    const juce::Array<Patch>& all() const noexcept { return patches; }
    const juce::String& name() const noexcept { return bankName; }
    bool isModified() const noexcept { return modified; }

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

    // Replaces the whole bank; an empty list changes nothing.
    void replace (juce::Array<Patch> newPatches, const juce::String& newName);

    // Names the bank (after it was saved to a file).
    void setName (const juce::String& newName);

    // The bank as a saved state carries it: one line per patch, its name,
    // trim to four decimals, then the values to five decimals, comma
    // separated, each line ended by a line feed.
    juce::String toText() const;

    // The patches of such a text; a line with fewer than a name and a trim
    // gives none, a missing value its parameter's default.
    static juce::Array<Patch> patchesFromText (const juce::String& text);

private:
    friend struct ::ProcessorProbe;

    juce::Array<Patch> patches;
    juce::String bankName { factoryName };
    bool modified = false;
    std::map<juce::String, float> trims;
};
} // namespace Dulo
