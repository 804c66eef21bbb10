#include "engine/Kept.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

// A kept value is worked out on the first call and again exactly where the
// inputs' bits change: equal floats of other bits (+0 and -0) count as a
// change, and a NaN met again with the same bits does not. Each step gives
// the value worked out from its own inputs, whether kept or new.
TEST (Kept, WorksOutAgainOnlyWhereTheInputsBitsChange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Step
    {
        std::array<float, 2> inputs;
        bool worksOut;
    };
    const Step steps[] = {
        { { 0.0f, 1.0f }, true },
        { { 0.0f, 1.0f }, false },
        { { -0.0f, 1.0f }, true },
        { { -0.0f, 1.0f }, false },
        { { -0.0f, 2.0f }, true },
        { { nan, 2.0f }, true },
        { { nan, 2.0f }, false },
        { { 0.0f, 1.0f }, true },
    };

    Dulo::Kept<std::array<float, 2>, float> kept;
    int workedOut = 0;
    for (const auto& s : steps)
    {
        SCOPED_TRACE (testing::PrintToString (s.inputs));
        const int before = workedOut;
        const float value = kept.at (s.inputs, [&workedOut] (const std::array<float, 2>& in) {
            ++workedOut;
            return 3.0f * in[0] + in[1];
        });
        EXPECT_EQ (s.worksOut ? before + 1 : before, workedOut);
        const float expected = 3.0f * s.inputs[0] + s.inputs[1];
        if (expected == expected)
            EXPECT_EQ (expected, value);
        else
            EXPECT_NE (value, value);
    }
}
