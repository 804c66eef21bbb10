#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace Dulo
{
// One choice parameter's list: the labels shown to the user and the value
// each stands for in bank units. Both are empty for a continuous parameter.
struct Choice
{
    juce::StringArray labels;
    std::vector<float> values;
};

// The parsed lists of all parameters, indexed by parameter index. Built on
// first use from any thread, immutable afterwards and read without locking.
const std::vector<Choice>& choices();

// Parses every choice text: items split at ",", blank items dropped, each
// item trimmed. "label=value" carries its own value; any other item stands
// for its position among the kept items.
std::vector<Choice> buildChoices();

// A stored bank value to the value the parameter holds: clamped into a
// continuous range (NaN passes through), or for a choice the position of the
// nearest list value, the earliest winning a tie and NaN giving position 0.
float bankToParam (int param, float value);

// The bank value of entry `index` (clamped into the list) of a choice
// parameter; 0 for a continuous parameter.
float choiceNumber (int param, int index);
} // namespace Dulo
