#pragma once

#include <string>
#include <vector>

// One row of the parameter fixture (tests/data/params.tsv), the parameter
// table as written down for the tests, independent of the code's table.
struct ExpectedParam
{
    int index;
    std::string id;
    std::string name;
    float min;
    float max;
    float defaultValue;
    std::string choiceText; // empty for a continuous parameter
    bool inverted;
};

const std::vector<ExpectedParam>& expectedParams();
