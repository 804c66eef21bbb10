#include "Params.h"
#include "ParamsRoles.h"
#include "PluginEditorLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using Dulo::controlDefs;
using Dulo::require;

namespace
{
TEST (ControlLayout, KindCountsAndPlacement)
{
    const std::map<std::string, int> expected { { "knob", 51 }, { "toggle", 38 }, { "bar", 21 },
                                                { "button", 15 }, { "list", 14 }, { "knob40", 2 },
                                                { "range", 2 }, { "waveDisplay", 1 }, { "keys", 1 } };
    std::map<std::string, int> counted;
    for (const auto& def : controlDefs)
    {
        ++counted[def.kind];
        EXPECT_TRUE (juce::Rectangle<int> (690, 690).contains ({ def.bounds[0], def.bounds[1], def.bounds[2], def.bounds[3] }))
            << def.kind << " of " << def.param;
    }
    EXPECT_EQ (counted, expected);
}

// Each parameter with a role has one control, except the two wave types
// (the Tavo one a display and a button per value 0..10, the Pluck one a
// button per value 0..3); a range covers its lower and upper parameter.
// Parameters without a role have none.
TEST (ControlLayout, CoversExactlyTheRoleParameters)
{
    std::map<int, std::vector<std::string>> uses;
    std::map<int, std::vector<int>> buttonValues;
    for (const auto& def : controlDefs)
    {
        const std::string kind = def.kind;
        if (kind == "keys")
        {
            EXPECT_EQ (def.param, -1);
            EXPECT_EQ (def.arg, -1);
            continue;
        }
        ASSERT_GE (def.param, 0);
        ASSERT_LT (def.param, Dulo::numParams);
        uses[def.param].push_back (kind);
        if (kind == "range")
        {
            ASSERT_GE (def.arg, 0);
            ASSERT_LT (def.arg, Dulo::numParams);
            uses[def.arg].push_back (kind);
        }
        else if (kind == "button")
            buttonValues[def.param].push_back (def.arg);
        else
            EXPECT_EQ (def.arg, -1) << def.kind << " of " << Dulo::paramDefs[(size_t) def.param].name;
    }

    const int osc1Wave = require ("Osc1WaveType");
    const int osc2Wave = require ("Osc2WaveType");
    std::set<int> roleParams;
    for (int slot = 0; slot < Dulo::Role::count; ++slot)
        roleParams.insert (Dulo::ids()[slot]);
    ASSERT_EQ (roleParams.size(), 132u);

    for (int p = 0; p < Dulo::numParams; ++p)
    {
        const auto& used = uses[p];
        const char* name = Dulo::paramDefs[(size_t) p].name;
        if (roleParams.count (p) == 0)
            EXPECT_TRUE (used.empty()) << name;
        else if (p == osc1Wave)
            EXPECT_EQ (used.size(), 12u) << name;
        else if (p == osc2Wave)
            EXPECT_EQ (used.size(), 4u) << name;
        else
            EXPECT_EQ (used.size(), 1u) << name;
    }
    EXPECT_EQ (std::count (uses[osc1Wave].begin(), uses[osc1Wave].end(), "waveDisplay"), 1);
    EXPECT_EQ (buttonValues[osc1Wave], (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }));
    EXPECT_EQ (buttonValues[osc2Wave], (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ (buttonValues.size(), 2u);
}

TEST (ControlLayout, GateTogglesRunInGateOrder)
{
    for (int arp = 1; arp <= 2; ++arp)
        for (int step = 1; step <= 16; ++step)
        {
            const auto& def = controlDefs[(size_t) (100 + (arp - 1) * 16 + step - 1)];
            const auto name = "Arpeg" + juce::String (arp) + "GatePosition" + juce::String (step);
            EXPECT_STREQ (def.kind, "toggle") << name;
            EXPECT_EQ (def.param, require (name)) << name;
            EXPECT_EQ (def.bounds[0], (arp == 1 ? 60 : 392) + 16 * (step - 1)) << name;
            EXPECT_EQ (def.bounds[1], 504) << name;
        }
}

TEST (ControlLayout, SampledRows)
{
    struct Row
    {
        int row;
        const char* kind;
        const char* param;
        const char* arg; // a parameter name for a range
        int value;       // the arg otherwise
        int x, y, width, height;
    };
    const Row rows[] = {
        { 0, "knob", "Osc1MonophonicPortamento", nullptr, -1, 496, 14, 40, 52 },
        { 15, "knob40", "Osc1Hipass", nullptr, -1, 616, 27, 40, 40 },
        { 16, "list", "Osc1Octave", nullptr, -1, 16, 40, 46, 31 },
        { 18, "waveDisplay", "Osc1WaveType", nullptr, -1, 18, 65, 36, 28 },
        { 22, "button", "Osc1WaveType", nullptr, 0, 63, 103, 30, 15 },
        { 32, "button", "Osc1WaveType", nullptr, 10, 383, 103, 30, 15 },
        { 43, "knob", "Osc1Rvb-Damp", nullptr, -1, 267, 136, 40, 52 },
        { 56, "bar", "Osc2EnvelopeDelay", nullptr, -1, 276, 236, 24, 76 },
        { 73, "button", "Osc2WaveType", nullptr, 3, 73, 300, 30, 15 },
        { 74, "list", "Osc2HarmonicsKeyTrackShape", nullptr, -1, 546, 300, 77, 31 },
        { 87, "knob", "Osc1Pan", nullptr, -1, 12, 424, 40, 52 },
        { 97, "knob", "Osc2ChorusDry/Wet", nullptr, -1, 530, 428, 40, 52 },
        { 99, "toggle", "Osc2ChorusOn", nullptr, -1, 585, 438, 16, 27 },
        { 133, "list", "Arpeg1Direction", nullptr, -1, 100, 528, 110, 31 },
        { 140, "list", "Arpeg2GateOnOff", nullptr, -1, 550, 528, 66, 31 },
        { 142, "range", "Osc1LowerRange", "Osc1UpperRange", 0, 43, 554, 601, 23 },
        { 143, "keys", nullptr, nullptr, -1, 37, 562, 616, 80 },
        { 144, "range", "Osc2LowerRange", "Osc2UpperRange", 0, 43, 613, 601, 22 },
    };
    for (const auto& r : rows)
    {
        const auto& def = controlDefs[(size_t) r.row];
        EXPECT_STREQ (def.kind, r.kind) << "row " << r.row;
        EXPECT_EQ (def.param, r.param != nullptr ? require (r.param) : -1) << "row " << r.row;
        EXPECT_EQ (def.arg, r.arg != nullptr ? require (r.arg) : r.value) << "row " << r.row;
        EXPECT_EQ (def.bounds[0], r.x) << "row " << r.row;
        EXPECT_EQ (def.bounds[1], r.y) << "row " << r.row;
        EXPECT_EQ (def.bounds[2], r.width) << "row " << r.row;
        EXPECT_EQ (def.bounds[3], r.height) << "row " << r.row;
    }
}
} // namespace
