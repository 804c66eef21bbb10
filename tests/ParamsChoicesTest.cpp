/*
 * Checks how each parameter's choice list is parsed and how bank values convert to list positions
 * and back. `choices()` holds one entry of labels and values per parameter index, and `listCases`
 * gives the lists each choice parameter is expected to have. `bankToParam` maps a bank value to
 * the position of the nearest list value, or clamps it into the range for a continuous parameter.
 * `choiceNumber` maps a position back to its list value, clamping the index first. The last test
 * ties the two conversions together on every listed value.
 */
#include "Params.h"
#include "ParamsChoices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using Dulo::bankToParam;
using Dulo::choiceNumber;
using Dulo::choices;

namespace
{
// Non-finite inputs probe how both conversions behave when the nearest-value search and the
// clamping get NaN or infinity.
constexpr float qnan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// One expected list, shared by every parameter index in `params`. The values are not always the
// label texts read as numbers: param 128 shows "-2" to "2" but stores 0 to 4, while params 84 and
// 143 store the printed numbers 64 down to 1.
struct ListCase
{
    std::vector<int> params;
    std::vector<const char*> labels;
    std::vector<float> values;
};

// Every parameter for which `isChoice` holds needs a row here, or the coverage loop of the first
// test reports it.
const ListCase listCases[] = {
    { { 25 }, { "Norm", "Inv" }, { 0, 1 } },
    { { 57, 109 }, { "Lin", "Exp", "Inv" }, { 0, 1, 2 } },
    { { 64, 146 }, { "OFF", "ON" }, { 0, 1 } },
    { { 70 },
      { "Sine", "Saw", "Ramp", "Soft Ramp", "Peak Ramp", "Square", "Triangle", "Peak", "Octava", "Cluster1", "Cluster2" },
      { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 } },
    { { 72, 76 },
      { "Linear", "Exp", "Inv.Exp", "Exp2", "Root", "Inv.Root", "Exp.Root", "S_Crv", "Inv.S_Crv", "S_Crv2" },
      { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
    { { 74 }, { "Sine", "Saw", "Ramp", "Triangle", "Pulse", "White Noise", "Pink Noise" }, { 0, 1, 2, 3, 4, 5, 6 } },
    { { 84, 143 },
      { "64", "32", "24", "16", "12", "8", "6", "4", "3", "2", "1" },
      { 64, 32, 24, 16, 12, 8, 6, 4, 3, 2, 1 } },
    { { 85, 144 }, { "OFF", "Forward", "Back", "Fwd+Back", "Back+Fwd", "Fwd+Back:2", "Back+Fwd:2" }, { 0, 1, 2, 3, 4, 5, 6 } },
    { { 86, 145 }, { "1", "2", "3", "4" }, { 0, 12, 24, 36 } },
    { { 102, 147 }, { "Clock", "Gate" }, { 0, 1 } },
    { { 128 }, { "-2", "-1", "0", "1", "2" }, { 0, 1, 2, 3, 4 } },
};
} // namespace

TEST (Choices, ListsAreParsedFromTheChoiceTexts)
{
    // This is an ASSERT because the loops below index `choices()` by parameter index.
    ASSERT_EQ ((size_t) Dulo::numParams, choices().size());

    // Marks the parameters that have a case, so that every other parameter can then be checked to
    // have no list at all.
    std::vector<bool> covered ((size_t) Dulo::numParams, false);
    for (const auto& c : listCases)
    {
        for (const int p : c.params)
        {
            SCOPED_TRACE (Dulo::paramDefs[(size_t) p].name);
            const auto& choice = choices()[(size_t) p];
            // The counts are compared with an ASSERT first, so that the label loop cannot index
            // past the end of the parsed list.
            ASSERT_EQ (c.labels.size(), (size_t) choice.labels.size());
            for (size_t j = 0; j < c.labels.size(); ++j)
                EXPECT_EQ (juce::String (c.labels[j]), choice.labels[(int) j]);
            EXPECT_EQ (c.values, choice.values);
            covered[(size_t) p] = true;
        }
    }

    for (int p = 0; p < Dulo::numParams; ++p)
    {
        if (covered[(size_t) p])
            continue;
        SCOPED_TRACE (Dulo::paramDefs[(size_t) p].name);
        // A parameter that `isChoice` accepts but that has no row in `listCases` fails here with
        // this message.
        EXPECT_FALSE (Dulo::isChoice (Dulo::paramDefs[(size_t) p])) << "choice parameter without a case";
        EXPECT_TRUE (choices()[(size_t) p].labels.isEmpty());
        EXPECT_TRUE (choices()[(size_t) p].values.empty());
    }
}

// A default converts to the position of its nearest list value. For example, param 84 expects
// position 5, the entry 8 in the list 64, 32, 24, 16, 12, 8.
TEST (Choices, DefaultsConvertToTheirPositions)
{
    const struct
    {
        int param;
        float position;
    } cases[] = {
        { 25, 1 },
        { 57, 2 },
        { 64, 0 },
        { 70, 3 },
        { 72, 2 },
        { 74, 0 },
        { 76, 2 },
        { 84, 5 },
        { 85, 6 },
        { 86, 1 },
        { 102, 1 },
        { 109, 2 },
        { 128, 2 },
        { 143, 3 },
        { 144, 6 },
        { 145, 0 },
        { 146, 0 },
        { 147, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.position, bankToParam (c.param, Dulo::paramDefs[(size_t) c.param].defaultValue))
            << Dulo::paramDefs[(size_t) c.param].name;
}

// Choice parameters expect the index of the nearest value. For example, 7 against 84's list is 1
// from 8 (position 5) and 1 from 6 (position 6), and the earlier position wins. Continuous
// parameters expect clamping: param 0 into 0.1 to 4, param 2 into -10 to -2, and param 149 down to
// 5.
TEST (Choices, BankToParam)
{
    const struct
    {
        int param;
        float value;
        float expected;
    } cases[] = {
        // choices: nearest value, the earlier of two equally near
        { 84, 7, 5 },   // 8 and 6 are equally near
        { 86, 18, 1 },  // 12 before 24
        { 84, 100, 0 }, // 64
        { 84, 0, 10 },  // 1
        { 84, 63.4f, 0 },
        { 86, 36, 3 },
        { 86, -50, 0 },
        { 109, 10, 2 }, // beyond a positional list: the last position
        { 109, 3, 2 },
        { 109, 1.4f, 1 },
        { 128, 2.5f, 2 }, // a tie between positions 2 and 3
        { 84, qnan, 0 },
        { 84, infinity, 0 }, // every entry infinitely far: the first stays
        { 84, -infinity, 0 },
        // continuous: clamped into the range
        { 0, 5, 4 },
        { 0, 0, 0.1f },
        { 0, 2.5f, 2.5f },
        { 0, 4.001f, 4 },
        { 0, 0.099f, 0.1f },
        { 2, -11, -10 },
        { 2, -1, -2 },
        { 149, 7, 5 },
        { 0, infinity, 4 },
        { 0, -infinity, 0.1f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.expected, bankToParam (c.param, c.value)) << "param " << c.param << " value " << c.value;

    // Unlike a choice parameter, where NaN gives position 0, a continuous parameter is expected to
    // return NaN rather than a clamped bound.
    EXPECT_TRUE (std::isnan (bankToParam (0, qnan))) << "a continuous NaN passes through unchanged";
}

// The index is clamped into the list before lookup. For example, param 86 with index 7 clamps to 3
// and gives 36, and int min and max must not overflow. A non-choice parameter such as 0 or 149
// yields 0.
TEST (Choices, ChoiceNumber)
{
    const struct
    {
        int param;
        int index;
        float expected;
    } cases[] = {
        { 86, 3, 36 },
        { 86, 7, 36 },
        { 86, -1, 0 },
        { 143, 3, 16 },
        { 84, 0, 64 },
        { 84, 10, 1 },
        { 84, 11, 1 },
        { 128, 0, 0 },
        { 128, 4, 4 },
        { 0, 2, 0 },
        { 149, 0, 0 },
        { 70, 1000000, 10 },
        { 85, std::numeric_limits<int>::min(), 0 },
        { 85, std::numeric_limits<int>::max(), 6 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.expected, choiceNumber (c.param, c.index)) << "param " << c.param << " index " << c.index;
}

// Each list value must convert to its position and back to itself. The cast to int assumes
// `bankToParam` returns whole positions for list values.
TEST (Choices, ConversionsAreEachOthersReverseOnListValues)
{
    for (const auto& c : listCases)
        for (const int p : c.params)
            for (const float v : c.values)
                EXPECT_EQ (v, choiceNumber (p, (int) bankToParam (p, v))) << "param " << p << " value " << v;
}
