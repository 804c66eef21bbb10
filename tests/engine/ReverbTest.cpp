#include "engine/Reverb.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

// juce::Reverb as JUCE builds it for Intel machines, where JUCE_UNDENORMALISE
// adds and takes away 0.1 (elsewhere it does nothing): the reverb DULO
// computes on every machine, as juce::IntelReverb.
#undef JUCE_UNDENORMALISE
#define JUCE_UNDENORMALISE(x) \
    {                         \
        (x) += 0.1f;          \
        (x) -= 0.1f;          \
    }
#define Reverb IntelReverb
#include <juce_audio_basics/utilities/juce_Reverb.h>
#undef Reverb

namespace
{
juce::IntelReverb::Parameters forIntelReverb (const juce::Reverb::Parameters& p)
{
    return { p.roomSize, p.damping, p.wetLevel, p.dryLevel, p.width, p.freezeMode };
}
} // namespace

#include <cstring>
#include <string>
#include <vector>

namespace
{
using Parameters = juce::Reverb::Parameters;

Parameters settings (float roomSize, float damping, float wet, float dry, float width, float freeze)
{
    Parameters p;
    p.roomSize = roomSize;
    p.damping = damping;
    p.wetLevel = wet;
    p.dryLevel = dry;
    p.width = width;
    p.freezeMode = freeze;
    return p;
}

// Settings applied one after the other while noise plays: small and large
// rooms, no and full damping, narrow and wide, dry only, freeze and back,
// and a repeat of the previous one (no new glide).
const Parameters table[] = {
    settings (0.5f, 0.5f, 0.33f, 0.4f, 1.0f, 0.0f),
    settings (0.0f, 0.0f, 0.5f, 1.0f, 0.0f, 0.0f),
    settings (1.0f, 1.0f, 1.0f, 0.0f, 0.5f, 0.0f),
    settings (0.83f, 0.27f, 0.21f, 0.74f, 0.9f, 0.0f),
    settings (0.83f, 0.27f, 0.21f, 0.74f, 0.9f, 0.0f),
    settings (0.7f, 0.2f, 0.4f, 0.3f, 1.0f, 1.0f),
    settings (0.3f, 0.9f, 0.0f, 1.0f, 1.0f, 0.0f),
    settings (0.62f, 0.41f, 0.5f, 0.5f, 0.35f, 0.0f),
};

// Bit-for-bit comparison that reports the first mismatch only.
void expectSame (const std::vector<float>& expected, const std::vector<float>& actual, const char* what)
{
    for (size_t i = 0; i < expected.size(); ++i)
    {
        if (std::memcmp (&expected[i], &actual[i], sizeof (float)) != 0)
        {
            ADD_FAILURE() << what << " sample " << i << ": expected " << expected[i] << ", got " << actual[i];
            return;
        }
    }
}

std::vector<float> noise (juce::Random& random, size_t length)
{
    std::vector<float> x (length);
    for (auto& v : x)
        v = 2.0f * random.nextFloat() - 1.0f;
    return x;
}
} // namespace

// Both reverbs get the same noise in blocks of varied length (one sample,
// odd lengths, more than a stretch) and the table's settings in turn, each
// for long enough to ring and for the glides to finish, at several rates
// and after a reset; every output sample must match bit for bit.
TEST (Reverb, EqualsJuceReverbForIntelSampleForSampleInStereo)
{
    const int blockSizes[] = { 1, 37, 256, 600, 2048 };
    for (const double rate : { 44100.0, 48000.0, 96000.0, 22050.0 })
    {
        SCOPED_TRACE (std::to_string (rate) + " Hz");
        juce::IntelReverb reference;
        Dulo::Reverb reverb;
        reference.setSampleRate (rate);
        reverb.setSampleRate (rate);

        juce::Random random (42);
        int block = 0;
        for (int pass = 0; pass < 2; ++pass)
        {
            for (const auto& p : table)
            {
                reference.setParameters (forIntelReverb (p));
                reverb.setParameters (p);
                for (int length = 0; length < 12000;)
                {
                    const int n = blockSizes[block++ % std::size (blockSizes)];
                    auto left = noise (random, (size_t) n);
                    auto right = noise (random, (size_t) n);
                    auto refLeft = left;
                    auto refRight = right;
                    reference.processStereo (refLeft.data(), refRight.data(), n);
                    reverb.processStereo (left.data(), right.data(), n);
                    expectSame (refLeft, left, "left");
                    expectSame (refRight, right, "right");
                    if (HasFailure())
                        return;
                    length += n;
                }
            }
            reference.reset();
            reverb.reset();
        }
        EXPECT_EQ (table[std::size (table) - 1].roomSize, reverb.getParameters().roomSize);
    }
}

TEST (Reverb, ProcessingAllocatesNothing)
{
    Dulo::Reverb reverb;
    reverb.setSampleRate (48000.0);
    reverb.setParameters (settings (0.9f, 0.1f, 0.5f, 0.5f, 1.0f, 0.0f));
    std::vector<float> left (1000, 0.5f), right (1000, -0.25f);
    AllocationScope scope;
    reverb.processStereo (left.data(), right.data(), 1000);
    EXPECT_EQ (0u, scope.allocations());
}
