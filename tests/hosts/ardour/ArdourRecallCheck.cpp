// The scenario of the Ardour recall check, and its verdicts:
//   dulo_ardour_recall_check scenario <LV2|VST3> <scenario file>
//   dulo_ardour_recall_check state <LV2|VST3> <session folder>
//   dulo_ardour_recall_check view <LV2|VST3> <view file> <program|edited>
// scenario writes what session.lua plays: a factory program chosen as a host
// preset, then edits of seven of its parameters (two of them choices) in the
// host's units: normalised for VST3, the parameter's own value for LV2.
// state reads DULO's own state from a saved session (the VST3 chunk in the
// session file, or the LV2 state that Ardour keeps beside it) and wants the
// program and every parameter as the scenario set them, value by value.
// view wants the host's view of every parameter (a view file of session.lua)
// to show the program's values, or the program's with the edits.
#include "PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>

namespace
{
constexpr int scenarioProgram = 17;

struct Edit
{
    const char* name;
    float value; // the parameter's own value: a choice by item index
};

// Cello Section plays Tavo alone; the edits give it a triangle wave an
// octave up and change five of its continuous settings, so the held note
// sounds an octave above the key.
constexpr Edit scenarioEdits[] = {
    { "Osc1WaveType", 6.0f },
    { "Osc1Octave", 3.0f },
    { "Osc1PhaseWidth", 2.83f },
    { "Osc1Attack", 0.5f },
    { "Osc1VibAmt", 0.0f },
    { "Osc1Release", 3.0f },
    { "Osc1DetuneAmt", 1.2f },
};

// A value's tolerance, as a fraction of its parameter's range: the host
// carries values as normalised floats.
constexpr float tolerance = 1.0e-5f;

int fail (const juce::String& message)
{
    std::cerr << "FAIL: " << message << "\n";
    return 1;
}

juce::RangedAudioParameter& parameter (DuloProcessor& processor, int index)
{
    return *dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
}

int indexOfName (DuloProcessor& processor, const juce::String& name)
{
    for (int i = 0; i < Dulo::numParams; ++i)
        if (parameter (processor, i).getName (128) == name)
            return i;
    return -1;
}

// The host's key of a parameter: its name for VST3, its identifier for LV2.
juce::String keyOf (DuloProcessor& processor, int index, bool vst3)
{
    auto& p = parameter (processor, index);
    return vst3 ? p.getName (128) : p.paramID;
}

// A parameter's value in the host's units.
float hostValue (DuloProcessor& processor, int index, bool vst3)
{
    auto& p = parameter (processor, index);
    return vst3 ? p.getValue() : p.convertFrom0to1 (p.getValue());
}

// Selects the scenario's program and, when `edited`, makes its edits; false
// when an edit names no parameter.
bool applyScenario (DuloProcessor& processor, bool edited)
{
    processor.setCurrentProgram (scenarioProgram);
    for (const auto& edit : scenarioEdits)
    {
        const int index = indexOfName (processor, edit.name);
        if (index < 0)
            return false;
        if (edited)
            parameter (processor, index).setValueNotifyingHost (parameter (processor, index).convertTo0to1 (edit.value));
    }
    return true;
}

int writeScenario (bool vst3, const juce::File& file)
{
    DuloProcessor program, processor;
    if (! applyScenario (program, false) || ! applyScenario (processor, true))
        return fail ("an edit names no parameter");
    juce::String text = "program " + processor.getProgramName (scenarioProgram) + "\n";
    for (const auto& edit : scenarioEdits)
    {
        const int index = indexOfName (processor, edit.name);
        if (hostValue (processor, index, vst3) == hostValue (program, index, vst3))
            return fail (juce::String ("the edit of ") + edit.name + " changes nothing in the program");
        text << keyOf (processor, index, vst3) << " " << juce::String (hostValue (processor, index, vst3), 9) << "\n";
    }
    return file.replaceWithText (text, false, false, "\n") ? 0 : fail ("cannot write " + file.getFullPathName());
}

// DULO's state block inside what a host stored: from its magic on.
std::unique_ptr<juce::XmlElement> stateFrom (const juce::MemoryBlock& stored)
{
    const auto* bytes = static_cast<const char*> (stored.getData());
    const auto size = (int) stored.getSize();
    for (int at = 0; at + 4 <= size; ++at)
        if (std::memcmp (bytes + at, "VC2!", 4) == 0)
            return juce::AudioProcessor::getXmlFromBinary (bytes + at, size - at);
    return {};
}

// The VST3 plug-in's chunk in the session file: standard Base64.
std::unique_ptr<juce::XmlElement> vst3State (const juce::XmlElement& processorNode)
{
    const auto* plugin = processorNode.getChildByName ("vst3");
    const auto* chunk = plugin != nullptr ? plugin->getChildByName ("chunk") : nullptr;
    if (chunk == nullptr)
        return {};
    juce::MemoryOutputStream decoded;
    if (! juce::Base64::convertFromBase64 (decoded, chunk->getAllSubText().trim()))
        return {};
    return stateFrom (decoded.getMemoryBlock());
}

// The LV2 state that Ardour keeps in plugins/<processor id>/<state dir>: a
// state.ttl whose one string holds the block in JUCE's own Base64.
std::unique_ptr<juce::XmlElement> lv2State (const juce::XmlElement& processorNode, const juce::File& sessionDir)
{
    const auto* lv2 = processorNode.getChildByName ("lv2");
    if (lv2 == nullptr)
        return {};
    const auto ttl = sessionDir.getChildFile ("plugins")
                         .getChildFile (processorNode.getStringAttribute ("id"))
                         .getChildFile (lv2->getStringAttribute ("state-dir"))
                         .getChildFile ("state.ttl")
                         .loadFileAsString();
    const auto text = ttl.fromFirstOccurrenceOf ("StateString> \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    juce::MemoryBlock block;
    if (text.isEmpty() || ! block.fromBase64Encoding (text))
        return {};
    return stateFrom (block);
}

// The session file's processor element of the plug-in DULO ("vst3" or
// "lv2"; the track's outputs are a processor named DULO too).
const juce::XmlElement* findDulo (const juce::XmlElement& node, const juce::String& type)
{
    if (node.hasTagName ("Processor") && node.getStringAttribute ("name") == "DULO"
        && node.getStringAttribute ("type") == type)
        return &node;
    for (auto* child : node.getChildIterator())
        if (const auto* found = findDulo (*child, type))
            return found;
    return nullptr;
}

std::unique_ptr<juce::XmlElement> savedState (const juce::File& sessionDir, bool vst3)
{
    const auto session = juce::XmlDocument::parse (sessionDir.getChildFile ("dulo.ardour"));
    const auto* dulo = session != nullptr ? findDulo (*session, vst3 ? "vst3" : "lv2") : nullptr;
    if (dulo == nullptr)
        return {};
    return vst3 ? vst3State (*dulo) : lv2State (*dulo, sessionDir);
}

std::map<juce::String, float> readView (const juce::File& file)
{
    std::map<juce::String, float> view;
    std::ifstream in (file.getFullPathName().toStdString());
    for (std::string key; in >> key;)
    {
        float value = 0.0f;
        in >> value;
        view[juce::String (key)] = value;
    }
    return view;
}

// Counts and reports the parameters whose `actual` value is not the expected
// one (both in the same units, `normalised` or the parameter's own).
int compareValues (DuloProcessor& expected, const juce::String& what, bool normalised,
                   const std::function<std::optional<float> (int)>& actual)
{
    int wrong = 0;
    for (int i = 0; i < Dulo::numParams; ++i)
    {
        auto& p = parameter (expected, i);
        const float want = normalised ? p.getValue() : p.convertFrom0to1 (p.getValue());
        const float span = normalised ? 1.0f : p.getNormalisableRange().getRange().getLength();
        const auto got = actual (i);
        if (got.has_value() && std::abs (*got - want) <= tolerance * std::max (span, 1.0f))
            continue;
        std::cerr << what << ": " << p.getName (128) << " is " << (got.has_value() ? juce::String (*got) : "missing")
                  << ", expected " << want << "\n";
        ++wrong;
    }
    return wrong;
}

int checkState (bool vst3, const juce::File& sessionDir)
{
    DuloProcessor expected;
    applyScenario (expected, true);

    const auto state = savedState (sessionDir, vst3);
    if (state == nullptr)
        return fail ("no DULO state in the session " + sessionDir.getFullPathName());
    if (state->getIntAttribute ("program", -1) != scenarioProgram)
        return fail ("the saved program is " + state->getStringAttribute ("program") + ", expected "
                     + juce::String (scenarioProgram));

    const int wrong = compareValues (expected, "saved state", false, [&] (int i) -> std::optional<float> {
        const auto* param = state->getChildByAttribute ("id", parameter (expected, i).paramID);
        if (param == nullptr)
            return std::nullopt;
        return (float) param->getDoubleAttribute ("value");
    });
    if (wrong > 0)
        return fail (juce::String (wrong) + " saved values differ from the program with the edits");
    std::cout << "DULO's saved state holds program " << scenarioProgram << " with the edits, all 150 values\n";
    return 0;
}

int checkView (bool vst3, const juce::File& viewFile, bool edited)
{
    DuloProcessor expected;
    applyScenario (expected, edited);

    const auto view = readView (viewFile);
    const int wrong = compareValues (expected, "host's view", vst3, [&] (int i) -> std::optional<float> {
        const auto found = view.find (keyOf (expected, i, vst3));
        return found == view.end() ? std::nullopt : std::optional<float> (found->second);
    });
    const juce::String what = edited ? "the program with the edits" : "the program";
    if (wrong > 0)
        return fail (juce::String (wrong) + " values in the host's view differ from " + what);
    std::cout << "The host's view shows " << what << ", all 150 values\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::StringArray args (argv + 1, argc - 1);
    const bool vst3 = args[1] == "VST3";
    const bool format = vst3 || args[1] == "LV2";
    const auto file = [] (const juce::String& path) { return juce::File::getCurrentWorkingDirectory().getChildFile (path); };

    if (format && args.size() == 3 && args[0] == "scenario")
        return writeScenario (vst3, file (args[2]));
    if (format && args.size() == 3 && args[0] == "state")
        return checkState (vst3, file (args[2]));
    if (format && args.size() == 4 && args[0] == "view" && (args[3] == "program" || args[3] == "edited"))
        return checkView (vst3, file (args[2]), args[3] == "edited");

    std::cerr << "usage: dulo_ardour_recall_check scenario <LV2|VST3> <scenario file>\n"
                 "       dulo_ardour_recall_check state <LV2|VST3> <session folder>\n"
                 "       dulo_ardour_recall_check view <LV2|VST3> <view file> <program|edited>\n";
    return 2;
}
