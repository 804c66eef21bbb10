#include "PluginProcessorBank.h"

#include "DuloAssets.h"
#include "Params.h"
#include "PluginProcessorPatchText.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace Dulo
{
namespace
{
constexpr int maxNameLength = 40;

// The non-blank lines of an embedded text.
juce::StringArray linesOf (const char* data, int size)
{
    auto lines = juce::StringArray::fromLines (juce::String::createStringFromData (data, size));
    lines.removeEmptyStrings (true);
    return lines;
}

// Every patch carries one value per parameter: a short list is completed
// with the defaults, a long one cut.
void completeValues (std::vector<float>& values)
{
    for (size_t j = values.size(); j < (size_t) numParams; ++j)
        values.push_back (paramDefs[j].defaultValue);
    values.resize ((size_t) numParams);
}

Patch parseFactoryPatch (const juce::String& line)
{
    const auto tokens = PatchText::fields (line);

    Patch patch;
    patch.name = tokens.isEmpty() ? juce::String() : tokens[0];
    for (int t = 1; t < tokens.size(); ++t)
        patch.values.push_back (PatchText::number (tokens[t]));
    completeValues (patch.values);
    return patch;
}

// The number as juce::String (value, decimals) writes it, without making a
// String: fixed, rounded to `decimals` places as printf's "%.*f" in the C
// locale, which both JUCE's stream and std::to_chars are bound to follow.
void appendFixedByLibrary (std::string& text, double value, int decimals)
{
    char digits[64];
    const auto end = std::to_chars (digits, digits + sizeof (digits), value, std::chars_format::fixed, decimals).ptr;
    text.append (digits, end);
}

// The same for four or five decimals, in integers: a float is m * 2^e
// exactly, so value * 10^d = m * 5^d * 2^(e + d), which is rounded half to
// even as printf rounds the exact value. Floats of 2^32 and more, and
// those that are not finite, go through the library.
void appendFixed (std::string& text, float value, int decimals)
{
    constexpr std::uint64_t fivePowers[] = { 1, 5, 25, 125, 625, 3125 };
    constexpr std::uint64_t tenPowers[] = { 1, 10, 100, 1000, 10000, 100000 };
    const float magnitude = std::abs (value);
    if (! (magnitude < 4294967296.0f) || decimals < 1 || decimals > 5)
        return appendFixedByLibrary (text, value, decimals);

    int exponent = 0;
    const auto mantissa = (std::uint64_t) std::ldexp (std::frexp (magnitude, &exponent), 24);
    const auto scaled = mantissa * fivePowers[decimals];
    const int shift = 24 - exponent - decimals;
    std::uint64_t units = 0;
    if (shift <= 0)
        units = scaled << -shift;
    else if (shift < 64)
    {
        units = scaled >> shift;
        const auto rest = scaled & ((std::uint64_t { 1 } << shift) - 1);
        const auto half = std::uint64_t { 1 } << (shift - 1);
        if (rest > half || (rest == half && (units & 1) != 0))
            ++units;
    }

    char digits[32];
    auto* end = std::to_chars (digits, digits + sizeof (digits), units / tenPowers[decimals]).ptr;
    *end++ = '.';
    auto fraction = units % tenPowers[decimals];
    for (int d = decimals - 1; d >= 0; --d, fraction /= 10)
        end[d] = (char) ('0' + fraction % 10);
    if (std::signbit (value))
        text += '-';
    text.append (digits, end + decimals);
}

// The embedded factory bank, each patch with its trim.
juce::Array<Patch> factoryPatches()
{
    const auto lines = linesOf (DuloAssets::factory_csv, DuloAssets::factory_csvSize);
    const auto trimLines = linesOf (DuloAssets::trims_txt, DuloAssets::trims_txtSize);

    juce::Array<Patch> patches;
    for (int i = 0; i < lines.size(); ++i)
    {
        auto patch = parseFactoryPatch (lines[i]);
        if (i < trimLines.size())
            patch.trim = PatchText::trim (trimLines[i]);
        patches.add (std::move (patch));
    }
    return patches;
}

std::map<juce::String, float> trimsOf (const juce::Array<Patch>& patches)
{
    std::map<juce::String, float> trims;
    for (const auto& patch : patches)
        trims[patch.name] = patch.trim;
    return trims;
}
} // namespace

Bank::Bank() : Bank (factoryPatches()) {}

Bank::Bank (juce::Array<Patch> factory) : trims (trimsOf (factory)), patches (std::move (factory)) {}

int Bank::size() const
{
    const juce::ScopedLock sl (lock);
    return patches.size();
}

std::optional<Patch> Bank::patch (int index) const
{
    const juce::ScopedLock sl (lock);
    if (! juce::isPositiveAndBelow (index, patches.size()))
        return {};
    return patches.getReference (index);
}

juce::String Bank::patchName (int index) const
{
    const juce::ScopedLock sl (lock);
    return juce::isPositiveAndBelow (index, patches.size()) ? patches.getReference (index).name : juce::String();
}

juce::Array<Patch> Bank::all() const
{
    const juce::ScopedLock sl (lock);
    return patches;
}

juce::String Bank::name() const
{
    const juce::ScopedLock sl (lock);
    return bankName;
}

bool Bank::isModified() const
{
    const juce::ScopedLock sl (lock);
    return modified;
}

// The factory patches are parsed before the lock is taken; the old array is
// freed after it is released.
void Bank::restoreFactory()
{
    auto factory = factoryPatches();
    const juce::ScopedLock sl (lock);
    patches.swapWith (factory);
    bankName = factoryName;
    modified = false;
}

bool Bank::rename (int index, const juce::String& newName)
{
    const auto trimmed = newName.trim();
    if (trimmed.isEmpty())
        return false;

    const auto stored = PatchText::storedName (trimmed).substring (0, maxNameLength);
    const juce::ScopedLock sl (lock);
    if (! juce::isPositiveAndBelow (index, patches.size()))
        return false;
    patches.getReference (index).name = stored;
    modified = true;
    return true;
}

void Bank::store (int index, Patch patch)
{
    completeValues (patch.values);
    const juce::ScopedLock sl (lock);
    if (! juce::isPositiveAndBelow (index, patches.size()))
        return;
    std::swap (patches.getReference (index), patch);
    modified = true;
}

int Bank::replace (juce::Array<Patch> newPatches, const juce::String& newName)
{
    for (auto& patch : newPatches)
        completeValues (patch.values);
    const juce::ScopedLock sl (lock);
    if (! newPatches.isEmpty())
    {
        patches.swapWith (newPatches);
        bankName = newName;
        modified = true;
    }
    return patches.size();
}

void Bank::setName (const juce::String& newName)
{
    const juce::ScopedLock sl (lock);
    bankName = newName;
    modified = true;
}

// The patches are copied under the lock and written out after it.
std::optional<Bank::Saved> Bank::savedForm() const
{
    juce::Array<Patch> copy;
    Saved saved;
    {
        const juce::ScopedLock sl (lock);
        if (! modified)
            return {};
        copy = patches;
        saved.name = bankName;
    }
    saved.text = toText (copy);
    return saved;
}

// Written into one buffer sized for the whole text up front: appending to a
// juce::String copies the whole text each time.
std::string Bank::toText (const juce::Array<Patch>& patches)
{
    constexpr size_t bytesPerNumber = 10;
    std::string text;
    text.reserve ((size_t) patches.size() * (numParams + 1) * bytesPerNumber);
    for (const auto& patch : patches)
    {
        text.append (patch.name.toRawUTF8(), patch.name.getNumBytesAsUTF8());
        appendFixed (text.append (","), patch.trim, 4);
        for (const float value : patch.values)
            appendFixed (text.append (","), value, 5);
        text += '\n';
    }
    return text;
}

juce::Array<Patch> Bank::patchesFromText (const juce::String& text)
{
    juce::Array<Patch> result;
    for (const auto& line : juce::StringArray::fromLines (text))
    {
        const auto tokens = PatchText::fields (line);
        if (tokens.size() < 2)
            continue;

        Patch patch;
        patch.name = tokens[0];
        patch.trim = PatchText::trim (tokens[1]);
        for (int k = 0; k < numParams; ++k)
            patch.values.push_back (k + 2 < tokens.size() ? PatchText::number (tokens[k + 2])
                                                          : paramDefs[(size_t) k].defaultValue);
        result.add (std::move (patch));
    }
    return result;
}
} // namespace Dulo
