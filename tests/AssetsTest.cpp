/*
 * Checks the embedded resources. Lookup by name yields each resource's data and size, or null and
 * a size of 0 for any other name. The factory bank must be 128 newline-ended rows, each holding a
 * distinct name and then one number per parameter, within that parameter's range or among its
 * listed choices, with fixed copy and one-hot columns. Its first row must spell out every default
 * value. The trims must be 128 CRLF-ended lines of one three-decimal number each, none below 0.05.
 */
#include "DuloAssets.h"
#include "Params.h"
#include "ParamsChoices.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace
{
// Gives one more part than there are separators: "a,,b" gives "a", "", "b", and an empty text
// gives a single empty part.
std::vector<std::string> split (const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = text.find (separator, start)) != std::string::npos; start = end + 1)
        parts.push_back (text.substr (start, end - start));
    parts.push_back (text.substr (start));
    return parts;
}

// Each line of a text that ends every line with `ending`, the last too.
std::vector<std::string> lines (const char* data, int size, const std::string& ending)
{
    const std::string text (data, (size_t) size);
    // Text after the last ending is never pushed, so a missing final ending is flagged here rather
    // than silently dropping the last line.
    EXPECT_TRUE (text.size() >= ending.size() && text.compare (text.size() - ending.size(), ending.size(), ending) == 0);
    std::vector<std::string> result;
    size_t start = 0;
    for (size_t end; (end = text.find (ending, start)) != std::string::npos; start = end + ending.size())
        result.push_back (text.substr (start, end - start));
    return result;
}

// The shortest text of at most five decimals that the factory format uses
// for a value of the parameter table.
std::string textDigits (float value)
{
    // Fixed five decimals, then trailing zeros and a bare point are stripped: 0.5 gives "0.50000"
    // and then "0.5", and 2 gives "2.00000", "2." and then "2"; a tiny negative that rounds to
    // "-0" becomes "0".
    auto text = juce::String ((double) value, 5).toStdString();
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text == "-0" ? "0" : text;
}
} // namespace

TEST (Assets, ResourcesAreFoundByTheirNameHash)
{
    int size = -1;
    EXPECT_EQ (DuloAssets::factory_csv, DuloAssets::getNamedResource ("factory_csv", size));
    EXPECT_EQ (DuloAssets::factory_csvSize, size);
    EXPECT_EQ (DuloAssets::trims_txt, DuloAssets::getNamedResource ("trims_txt", size));
    EXPECT_EQ (896, size);

    // Near misses of a real name, an empty name and an unknown file all fail, and each must set
    // size to 0 rather than leave the -1.
    for (const char* missing : { "factory.csv", "", "trims_txt ", "knob.png" })
    {
        size = -1;
        EXPECT_EQ (nullptr, DuloAssets::getNamedResource (missing, size)) << missing;
        EXPECT_EQ (0, size) << missing;
    }
    size = -1;
    EXPECT_EQ (nullptr, DuloAssets::getNamedResource (nullptr, size));
    EXPECT_EQ (0, size);

    // These reads go one and two bytes past the reported size.
    EXPECT_EQ (0, DuloAssets::factory_csv[DuloAssets::factory_csvSize]) << "two zero bytes follow the data";
    EXPECT_EQ (0, DuloAssets::factory_csv[DuloAssets::factory_csvSize + 1]);
}

TEST (Assets, FactoryBankFollowsItsFormat)
{
    const auto rows = lines (DuloAssets::factory_csv, DuloAssets::factory_csvSize, "\n");
    ASSERT_EQ (128u, rows.size());

    const std::regex number ("-?[0-9]+(\\.[0-9]{1,5})?");
    std::set<std::string> names;
    for (size_t r = 0; r < rows.size(); ++r)
    {
        const auto fields = split (rows[r], ',');
        SCOPED_TRACE ("line " + std::to_string (r + 1) + " " + fields[0]);
        // Field 0 is the name, and parameter k sits in field k + 1.
        ASSERT_EQ (151u, fields.size());
        ASSERT_EQ (std::string::npos, rows[r].find ('\r'));

        const auto& name = fields[0];
        EXPECT_GE (name.size(), 6u);
        EXPECT_LE (name.size(), 24u);
        EXPECT_NE (' ', name.front());
        EXPECT_NE (' ', name.back());
        EXPECT_TRUE (names.insert (name).second) << "names are distinct";

        for (int k = 0; k < Dulo::numParams; ++k)
        {
            const auto& text = fields[(size_t) k + 1];
            const auto& def = Dulo::paramDefs[(size_t) k];
            ASSERT_TRUE (std::regex_match (text, number)) << def.name << " " << text;
            const float value = std::stof (text);
            if (Dulo::isChoice (def))
            {
                const auto& values = Dulo::choices()[(size_t) k].values;
                const bool listed = std::find (values.begin(), values.end(), value) != values.end();
                // Parameter 109 also accepts 3 and 10 besides its listed values.
                EXPECT_TRUE (listed || (k == 109 && (value == 3.0f || value == 10.0f))) << def.name << " " << text;
            }
            else
            {
                EXPECT_GE (value, def.min) << def.name;
                EXPECT_LE (value, def.max) << def.name;
            }
        }

        // The role-less columns follow the others.
        for (const auto& [copy, range] : { std::pair { 43, 29 }, { 44, 30 }, { 45, 69 }, { 46, 75 } })
            EXPECT_EQ (fields[(size_t) range + 1], fields[(size_t) copy + 1]);
        // Column 42 always holds "0".
        EXPECT_EQ ("0", fields[42 + 1]);
        // Columns 31 to 41 each hold "0" or "1", with exactly one "1" per row.
        int ones = 0;
        for (int w = 31; w <= 41; ++w)
        {
            EXPECT_TRUE (fields[(size_t) w + 1] == "0" || fields[(size_t) w + 1] == "1");
            ones += fields[(size_t) w + 1] == "1" ? 1 : 0;
        }
        EXPECT_EQ (1, ones);
    }

    // The defaults are compared as textDigits formats them, so "2" matches a default of 2.0 but
    // "2.0" would not.
    const auto first = split (rows[0], ',');
    for (const auto& p : expectedParams())
        EXPECT_EQ (textDigits (p.defaultValue), first[(size_t) p.index + 1]) << "line 1 holds the defaults: " << p.name;
}

TEST (Assets, TrimsFollowTheirFormat)
{
    // Unlike the factory bank, the trims end each line with CRLF.
    const auto rows = lines (DuloAssets::trims_txt, DuloAssets::trims_txtSize, "\r\n");
    ASSERT_EQ (128u, rows.size());
    const std::regex trim ("[0-9]\\.[0-9]{3}");
    for (const auto& row : rows)
    {
        ASSERT_TRUE (std::regex_match (row, trim)) << row;
        EXPECT_GE (std::stof (row), 0.05f) << row;
    }
}
