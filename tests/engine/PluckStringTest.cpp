#include "engine/PluckString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace Dulo;

namespace
{
// A string on a line of noise at `level`, driven by a noise exciter under a
// noise envelope.
struct StringRun
{
    std::vector<float> line;
    PluckString string;

    StringRun (int size, float level, float loop, float tone, int write) : line ((size_t) size)
    {
        std::mt19937 random (3);
        std::uniform_real_distribution<float> white (-1.0f, 1.0f);
        for (auto& x : line)
            x = level * white (random);
        string = { line.data(), size, loop, tone, write, 0.5f };
    }

    // `total` samples in stretches of `length` (the last maybe shorter), in
    // groups of Value.
    template <typename Value>
    std::vector<float> render (int total, int length)
    {
        std::mt19937 random (7);
        std::uniform_real_distribution<float> white (-1.0f, 1.0f);
        std::vector<float> out;
        for (int done = 0; done < total; done += length)
        {
            const int n = std::min (length, total - done);
            alignas (32) float samples[16] {}, exciter[16] {}, excitation[16] {};
            for (int k = 0; k < n; ++k)
            {
                exciter[k] = white (random);
                excitation[k] = 0.5f + 0.5f * white (random);
            }
            string.render<Value> (samples, exciter, excitation, n);
            out.insert (out.end(), samples, samples + n);
        }
        return out;
    }
};

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

// Groups of four and of eight give the samples, the line and the positions
// of sample-by-sample rendering bit for bit, over loops at and above their
// shortest, stretches of every kind of length, reads and writes that wrap
// around the line, and drives from silent (the limiter's series) to loud.
TEST (PluckString, GroupsOfFourAndEightMatchSingleSamples)
{
    struct Case
    {
        int size;
        float level;
        float loop;
        float tone;
        int write;
        int length;
    };
    const Case cases[] {
        { 64, 20.0f, 6.0f, 8.0f, 0, 16 },
        { 64, 20.0f, 6.25f, 8.0f, 61, 16 },
        { 64, 20.0f, 10.0f, 8.0f, 58, 16 },
        { 64, 20.0f, 10.5f, 8.0f, 63, 5 },
        { 64, 20.0f, 17.75f, 0.0f, 3, 13 },
        { 64, 0.3f, 23.5f, 0.0f, 9, 16 },
        { 64, 20.0f, 59.9f, 8.0f, 30, 16 },
        { 200, 20.0f, 100.3f, 2.0f, 197, 11 },
        { 200, 20.0f, 12.1f, 10.0f, 100, 3 },
        { 9000, 20.0f, 8819.5f, 6.0f, 8990, 16 },
    };
    for (const auto& c : cases)
    {
        const int total = 4 * c.size + 7;
        StringRun single (c.size, c.level, c.loop, c.tone, c.write);
        const auto expected = single.render<float> (total, c.length);
        StringRun four (c.size, c.level, c.loop, c.tone, c.write);
        const auto byFour = four.render<Quad> (total, c.length);
        StringRun eight (c.size, c.level, c.loop, c.tone, c.write);
        const auto byEight = eight.render<Octet> (total, c.length);
        const std::string where = "loop " + std::to_string (c.loop) + ", length " + std::to_string (c.length);

        EXPECT_TRUE (sameBits (expected, byFour)) << where;
        EXPECT_TRUE (sameBits (single.line, four.line)) << where;
        EXPECT_EQ (single.string.write, four.string.write) << where;
        EXPECT_EQ (single.string.last, four.string.last) << where;
        if (c.loop < 10.0f)
            continue;
        EXPECT_TRUE (sameBits (expected, byEight)) << where;
        EXPECT_TRUE (sameBits (single.line, eight.line)) << where;
        EXPECT_EQ (single.string.write, eight.string.write) << where;
        EXPECT_EQ (single.string.last, eight.string.last) << where;
    }
}
} // namespace
