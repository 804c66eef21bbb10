#include "SignalMeasure.h"
#include "engine/SerialSvfs.h"
#include "reference/SerialSvfs.h"

#include <gtest/gtest.h>

#include <vector>

using Dulo::SerialSvfs;
using Dulo::Svf;

namespace
{
// Runs a block through SerialSvfs as the Tavo chain's tone filters do.
void runLanes (Svf& first, Svf& second, const std::vector<float>& in, std::vector<float>& out)
{
    const int n = (int) in.size();
    if (n == 0)
        return;
    SerialSvfs filters;
    filters.begin (first, second, in[0]);
    for (int i = 1; i < n; ++i)
        out[(size_t) i - 1] = filters.step (in[(size_t) i]);
    out[(size_t) n - 1] = filters.finish (first, second, n - 1);
}

void expectSameFilter (const Svf& expected, const Svf& actual, const char* which)
{
    // clang-format off
    for (const auto& [e, a] : { std::pair { expected.ic1eq, actual.ic1eq }, { expected.ic2eq, actual.ic2eq },
                                { expected.low, actual.low }, { expected.band, actual.band },
                                { expected.high, actual.high } })
        EXPECT_EQ (e, a) << which;
    // clang-format on
}
} // namespace

// The lanes against the filters run one after the other, sample by sample:
// blocks of one to a few samples (the pipeline's first and last samples
// alone), lengths off the lanes' four, retuning between blocks, silence
// after a loud block down to the smallest magnitudes, and a block of
// silence before sound.
TEST (SerialSvfs, LanesGiveTheSerialFiltersSamplesAndStatesBitForBit)
{
    struct Block
    {
        int length;
        float lowHz, highHz, level;
    };
    struct Case
    {
        float sampleRate;
        std::vector<Block> blocks;
        const char* what;
    };
    const Case cases[] = {
        { 48000.0f, { { 256, 7000.0f, 120.0f, 1.0f }, { 256, 7000.0f, 120.0f, 1.0f } }, "default tone, two blocks" },
        { 44100.0f, { { 1, 3000.0f, 300.0f, 1.0f }, { 2, 3000.0f, 300.0f, 1.0f }, { 3, 3000.0f, 300.0f, 1.0f }, { 5, 3000.0f, 300.0f, 1.0f } }, "blocks of one to five samples" },
        { 96000.0f, { { 17, 20000.0f, 20.0f, 0.5f }, { 33, 800.0f, 700.0f, 0.5f }, { 255, 40000.0f, 5.0f, 2.0f } }, "retuned between blocks, cutoffs at their limits" },
        { 48000.0f, { { 64, 200.0f, 30.0f, 1.0f }, { 30000, 200.0f, 30.0f, 0.0f } }, "a tail down to the smallest magnitudes" },
        { 22050.0f, { { 100, 5000.0f, 50.0f, 0.0f }, { 77, 5000.0f, 50.0f, 1.0f } }, "silence then sound" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Svf low, high, plainLow, plainHigh;
        unsigned seed = 5;
        for (const auto& b : c.blocks)
        {
            for (auto* f : { &low, &plainLow })
                f->setCutoff (b.lowHz, 1.4144272f, c.sampleRate);
            for (auto* f : { &high, &plainHigh })
                f->setCutoff (b.highHz, 1.4144272f, c.sampleRate);
            auto in = whiteNoise ((size_t) b.length, seed++);
            for (auto& x : in)
                x *= b.level;
            std::vector<float> out (in.size()), expected (in.size());

            runLanes (low, high, in, out);
            Dulo::Reference::serialSvfs (plainLow, plainHigh, in.data(), expected.data(), b.length);

            for (size_t i = 0; i < in.size(); ++i)
                ASSERT_EQ (expected[i], out[i]) << "block of " << b.length << ", sample " << i;
            expectSameFilter (plainLow, low, "first");
            expectSameFilter (plainHigh, high, "second");
        }
    }
}
