/*
 * Loads the parameter fixture params.tsv from the test data folder and keeps its parsed rows for
 * the whole process. Blank lines and lines opening with '#' are skipped; every other line must
 * split on tabs into exactly eight fields, or loading throws.
 */
#include "TestData.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace
{
std::vector<std::string> splitTabs (const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream stream (line);
    std::string field;
    while (std::getline (stream, field, '\t'))
        fields.push_back (field);
    return fields;
}

std::vector<ExpectedParam> readFixture()
{
    std::ifstream file (DULO_TEST_DATA_DIR "/params.tsv");
    if (! file)
        throw std::runtime_error ("cannot open params.tsv");

    std::vector<ExpectedParam> rows;
    for (std::string line; std::getline (file, line);)
    {
        if (line.empty() || line[0] == '#')
            continue;
        const auto f = splitTabs (line);
        if (f.size() != 8)
            throw std::runtime_error ("bad fixture line: " + line);
        rows.push_back ({ std::stoi (f[0]), f[1], f[2], std::stof (f[3]), std::stof (f[4]), std::stof (f[5]), f[6],
                          f[7] == "1" });
    }
    return rows;
}
} // namespace

const std::vector<ExpectedParam>& expectedParams()
{
    // Parsed on the first call only; if readFixture throws, the static stays uninitialised and the
    // next call reads the file again.
    static const std::vector<ExpectedParam> rows = readFixture();
    return rows;
}
