#include "PluginProcessor.h"
#include "CheckedNumber.h"
#include "CheckedXml.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

using namespace Dulo;

namespace
{
const juce::Identifier stateType { "DULO" };
const juce::Identifier programAttribute { "program" };
const juce::Identifier trimAttribute { "trim" };
const juce::Identifier bankNameAttribute { "bankName" };
const juce::Identifier bankDataAttribute { "bankData" };

// Parameters that the restored state does not name keep their values:
// their present "PARAM" children are carried into it.
void keepUnnamedParameters (juce::ValueTree& state, const juce::ValueTree& current)
{
    static const juce::Identifier id { "id" };
    for (const auto& def : paramDefs)
        if (! state.getChildWithProperty (id, def.id).isValid())
            if (const auto child = current.getChildWithProperty (id, def.id); child.isValid())
                state.appendChild (child.createCopy(), nullptr);
}

// The trim and the parameter values of a restored state as numbers rather
// than text: JUCE would read the text when the values are asked for, with
// its reader that overflows on long exponents.
void readNumbers (juce::ValueTree& state)
{
    static const juce::Identifier value { "value" };
    if (state.hasProperty (trimAttribute))
        state.setProperty (trimAttribute, readNumber (state[trimAttribute].toString()), nullptr);
    for (auto child : state)
        if (child.hasProperty (value))
            child.setProperty (value, readNumber (child[value].toString()), nullptr);
}

// The XML element of a state block: the magic, a count of at least 1, then
// that many bytes of text (or up to the block's end, or to a zero byte).
// Text that JUCE's reader cannot take safely makes the block damaged.
std::unique_ptr<juce::XmlElement> stateElement (const void* data, int sizeInBytes)
{
    constexpr int headerSize = 8;
    if (data == nullptr || sizeInBytes <= headerSize
        || juce::ByteOrder::littleEndianInt (data) != juce::ByteOrder::littleEndianInt ("VC2!"))
        return {};
    const auto count = (int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (data) + 4);
    if (count < 1)
        return {};

    const auto* text = static_cast<const char*> (data) + headerSize;
    const int available = std::min (count, sizeInBytes - headerSize);
    const int length = (int) (std::find (text, text + available, '\0') - text);
    return parseCheckedXml (text, length);
}

// The characters that JUCE's XML writer writes as they are: its table of
// legal characters.
constexpr std::array<bool, 128> plainXmlChars()
{
    std::array<bool, 128> plain {};
    for (char c = 'a'; c <= 'z'; ++c)
        plain[(size_t) c] = true;
    for (char c = 'A'; c <= 'Z'; ++c)
        plain[(size_t) c] = true;
    for (char c = '0'; c <= '9'; ++c)
        plain[(size_t) c] = true;
    for (const char c : std::string_view (" .,;:-()_+=?!$#@[]/|*%~{}'\\"))
        plain[(size_t) c] = true;
    return plain;
}

// An attribute value (UTF-8) as JUCE's XML writer writes it: its legal
// characters as they are, & " > < as named entities and every other
// character (line feeds, anything beyond ASCII) as a decimal character
// reference.
std::string xmlAttributeText (const std::string& text)
{
    static constexpr auto plain = plainXmlChars();
    std::string out;
    out.reserve (text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size();)
    {
        const auto byte = (unsigned char) text[i];
        if (byte < 128 && plain[byte])
            out += (char) byte;
        else if (byte == '&')
            out += "&amp;";
        else if (byte == '"')
            out += "&quot;";
        else if (byte == '>')
            out += "&gt;";
        else if (byte == '<')
            out += "&lt;";
        else
        {
            juce::CharPointer_UTF8 character (text.data() + i);
            out.append ("&#").append (std::to_string ((int) character.getAndAdvance())).append (";");
            i = (size_t) (character.getAddress() - text.data());
            continue;
        }
        ++i;
    }
    return out;
}

// Puts the text into the block's first empty attribute of this name (where
// JUCE's writer left it empty) and counts the block's text anew. The text
// would take JUCE's writer a byte at a time.
void fillEmptyAttribute (juce::MemoryBlock& block, const juce::Identifier& name, const std::string& text)
{
    constexpr int headerSize = 8;
    const auto empty = " " + name.toString().toStdString() + "=\"\"";
    const auto* begin = static_cast<const char*> (block.getData());
    const auto* end = begin + block.getSize();
    const auto* at = std::search (begin + headerSize, end, empty.begin(), empty.end());
    if (at == end)
        return;

    const auto value = xmlAttributeText (text);
    block.insert (value.data(), value.size(), (size_t) (at - begin) + empty.size() - 1);
    const auto count = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (block.getSize() - headerSize - 1));
    block.copyFrom (&count, 4, sizeof (count));
}
} // namespace

// JUCE's binary XML block around the parameter tree, with the program, the
// trim and, once the bank differs from the factory bank, the bank itself.
// The bank's text goes in after JUCE has written the rest, each byte as
// JUCE's writer would have written it.
void DuloProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    state.setProperty (programAttribute, currentProgram.load (std::memory_order_acquire), nullptr);
    state.setProperty (trimAttribute, (double) currentTrim.load (std::memory_order_acquire), nullptr);
    const auto saved = bank.savedForm();
    if (saved.has_value())
    {
        state.setProperty (bankNameAttribute, saved->name, nullptr);
        state.setProperty (bankDataAttribute, juce::String(), nullptr);
    }

    destData.reset();
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
    if (saved.has_value())
        fillEmptyAttribute (destData, bankDataAttribute, saved->text);
}

// A damaged block, or one whose root is not "DULO" in any letter case,
// changes nothing. Otherwise the bank (when the block carries one), the
// program, the trim and then the parameters are restored; no program is
// selected and the voices play on.
void DuloProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = stateElement (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType.toString()))
        return;
    xml->setTagName (stateType.toString());
    auto state = juce::ValueTree::fromXml (*xml);
    readNumbers (state);

    const auto bankData = state.getProperty (bankDataAttribute).toString();
    int bankSize = 0;
    if (bankData.isEmpty())
    {
        if (bank.isModified())
            bank.restoreFactory();
        bankSize = bank.size();
    }
    else
    {
        bankSize = bank.replace (Bank::patchesFromText (bankData), state.getProperty (bankNameAttribute, "Bank").toString());
    }

    const int program = state.getProperty (programAttribute, 0);
    currentProgram.store (juce::jlimit (0, bankSize - 1, program), std::memory_order_release);
    const auto trim = (float) (double) state.getProperty (trimAttribute, 1.0);
    currentTrim.store (std::isfinite (trim) ? trim : 1.0f, std::memory_order_release);

    for (const auto& attribute : { programAttribute, trimAttribute, bankNameAttribute, bankDataAttribute })
        state.removeProperty (attribute, nullptr);
    keepUnnamedParameters (state, apvts.copyState());
    apvts.replaceState (state);

    if (programPushedOffMessageThread.exchange (false, std::memory_order_acq_rel))
        restoredOverPushedProgram.store (true, std::memory_order_release);
}

// A host may select a program and then restore a state before the next block
// (Ardour does both when it reopens a session with DULO on a VST3 track).
// JUCE 7's VST3 wrapper keeps a parameter change made off the message thread
// for its next process call, which sends it to the host after the block, and
// ignores the changes that a restore makes: so it would send the program's
// values after the restore, and the host would write them back over the
// restored ones. The wrapper offers no call that flushes or replaces what it
// keeps; only a later notification of the same parameter replaces the value,
// and the first block after the restore is the one point that surely comes
// after the restore and before the wrapper sends (a message posted to the
// message thread may run after it). So that block tells the host
// every parameter's restored value once. This runs on the audio thread and
// takes JUCE's parameter listener locks, as the wrapper itself does there for
// each change the host automates; it happens only after a restore that
// followed such a program change, where the host is about to hear of every
// parameter anyway.
void DuloProcessor::announceRestoredValues()
{
    programPushedOffMessageThread.store (false, std::memory_order_relaxed);
    if (! takeFlag (restoredOverPushedProgram))
        return;
    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}
