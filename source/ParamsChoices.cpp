/*
 * Turns each choice parameter's comma-separated text into display labels and bank values, then
 * converts between bank values and list positions. buildChoices parses every parameter once.
 * choices() keeps that result in a function-local static, so the first call builds it and later
 * calls share it. bankToParam and choiceNumber both read that cache by parameter index, in
 * opposite directions.
 */
#include "ParamsChoices.h"

#include "Params.h"

#include <cmath>

namespace Dulo
{
namespace
{
Choice parseChoiceText (const char* text)
{
    juce::StringArray items;
    items.addTokens (text, ",", "");

    Choice choice;
    int position = 0;
    for (const auto& item : items)
    {
        const auto trimmed = item.trim();
        if (trimmed.isEmpty())
            continue;

        const auto equals = trimmed.indexOfChar ('=');
        // Only a label before "=" counts: an item starting with "=" has index 0 and is kept whole
        // as a label worth its position.
        if (equals > 0)
        {
            const auto valueText = trimmed.substring (equals + 1);
            auto number = valueText.getCharPointer();
            choice.labels.add (trimmed.substring (0, equals).trim());
            choice.values.push_back ((float) juce::CharacterFunctions::readDoubleValue (number));
        }
        else
        {
            choice.labels.add (trimmed);
            choice.values.push_back ((float) position);
        }
        // Blank items skip this, so in "a,,b" the item b stands for 1.
        ++position;
    }
    return choice;
}

int nearestPosition (const std::vector<float>& values, float value)
{
    int best = 0;
    // The strict "<" keeps the earlier entry on a tie: values {0, 10} and value 5 give 0.
    for (int j = 1; j < (int) values.size(); ++j)
        if (std::abs (values[(size_t) j] - value) < std::abs (values[(size_t) best] - value))
            best = j;
    return best;
}
} // namespace

std::vector<Choice> buildChoices()
{
    std::vector<Choice> list ((size_t) numParams);
    for (size_t i = 0; i < list.size(); ++i)
        if (isChoice (paramDefs[i]))
            list[i] = parseChoiceText (paramDefs[i].choiceText);
    return list;
}

const std::vector<Choice>& choices()
{
    // C++ runs this initialisation exactly once, even when the first calls come from several
    // threads at the same time.
    static const std::vector<Choice> list = buildChoices();
    return list;
}

float bankToParam (int param, float value)
{
    const auto& def = paramDefs[(size_t) param];
    if (isChoice (def))
    {
        const auto& values = choices()[(size_t) param].values;
        return values.empty() ? 0.0f : (float) nearestPosition (values, value);
    }
    if (value < def.min)
        return def.min;
    if (value > def.max)
        return def.max;
    return value;
}

float choiceNumber (int param, int index)
{
    const auto& values = choices()[(size_t) param].values;
    if (values.empty())
        return 0.0f;
    // An out-of-range index takes the nearest end: index 7 on a three-entry list reads values[2].
    return values[(size_t) juce::jlimit (0, (int) values.size() - 1, index)];
}
} // namespace Dulo
