/*
 * Compares every row of `paramDefs` field by field with the fixture from `expectedParams()`, then
 * checks that identifiers have a fixed hex form and that identifiers and names are each unique
 * across the table.
 */
#include "Params.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using Dulo::paramDefs;

TEST (ParamDefs, EveryRowMatchesTheFixture)
{
    const auto& expected = expectedParams();
    // This is an ASSERT because both tables are then indexed by the same row number.
    ASSERT_EQ (expected.size(), paramDefs.size());

    for (size_t i = 0; i < paramDefs.size(); ++i)
    {
        const auto& want = expected[i];
        const auto& def = paramDefs[i];
        SCOPED_TRACE ("index " + std::to_string (i) + " " + want.name);

        // The fixture's own index must match its position, so that a missing or shifted fixture
        // row fails here first.
        ASSERT_EQ (want.index, (int) i);
        EXPECT_EQ (want.id, def.id);
        EXPECT_EQ (want.name, def.name);
        EXPECT_EQ (want.min, def.min);
        EXPECT_EQ (want.max, def.max);
        EXPECT_EQ (want.defaultValue, def.defaultValue);
        // A null `choiceText` counts as empty, so the fixture writes "" for parameters without a
        // list.
        EXPECT_EQ (want.choiceText, def.choiceText != nullptr ? def.choiceText : "");
        EXPECT_EQ (want.inverted, def.inverted);
    }
}

TEST (ParamDefs, IdentifiersAreParameterHandlesInHex)
{
    for (const auto& def : paramDefs)
    {
        SCOPED_TRACE (def.name);
        const std::string id = def.id;
        // The identifier is 9 characters: a 'p' followed by 8 uppercase hex digits, whose value
        // must not exceed 32757.
        ASSERT_EQ (9u, id.size());
        EXPECT_EQ ('p', id[0]);
        EXPECT_EQ (std::string::npos, id.find_first_not_of ("0123456789ABCDEF", 1));
        EXPECT_LE (std::stoul (id.substr (1), nullptr, 16), 32757ul);
    }
}

TEST (ParamDefs, IdentifiersAndNamesAreDistinct)
{
    std::set<std::string> ids, names;
    for (const auto& def : paramDefs)
    {
        // `insert` returns `second` false for a value already seen, so each duplicate identifier
        // or name is reported once per extra occurrence.
        EXPECT_TRUE (ids.insert (def.id).second) << def.id;
        EXPECT_TRUE (names.insert (def.name).second) << def.name;
    }
}
