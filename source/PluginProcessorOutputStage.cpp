#include "PluginProcessor.h"
#include "engine/TargetClones.h"
#include "engine/Tanh.h"

#include <algorithm>
#include <atomic>

namespace
{
// The output DC blockers' pole, the same at every sample rate.
constexpr float outputDcPole = 0.9995f;

// tanh in place: eight lanes at a time where the AVX2 build runs
// (TargetClones.h), then four at a time, the rest one by one.
void saturate (float* x, int numSamples, bool inOctets) noexcept
{
    int i = 0;
    for (; inOctets && i + 8 <= numSamples; i += 8)
    {
        Dulo::Octet o;
        Dulo::loadOctet (o, x + i);
        Dulo::storeOctet (x + i, Dulo::tanhFastOctet (o));
    }
    Dulo::transformInPlace (
        x + i, numSamples - i, [] (Dulo::Quad q) { return Dulo::tanhFastQuad (q); },
        [] (float v) { return Dulo::tanhFast (v); });
}
} // namespace

// Both output channels: half the patch trim and a DC blocker in one pass,
// the channels' blockers side by side in a local copy, whose state the
// sample stores cannot alias; then tanh, several samples at a time, which
// holds every sample inside [-1, 1]. Built for AVX2 beside the baseline
// (TargetClones.h). Behind sleeping chains the silent output stays silent
// once the blockers have come to rest.
DULO_AVX2_CLONES void DuloProcessor::runOutputStage (juce::AudioBuffer<float>& out, int numSamples, bool chainsSilent) noexcept
{
    if (chainsSilent && std::max (outDc.peak (0), outDc.peak (1)) <= Dulo::ChainSleep::silence)
    {
        outDc.reset();
        return;
    }
    const float gain = 0.5f * currentTrim.load (std::memory_order_relaxed);
    Dulo::DcBlockers dc = outDc;
    float* left = out.getWritePointer (0);
    float* right = out.getWritePointer (1);
    for (int i = 0; i < numSamples; ++i)
    {
        left[i] = dc.process (0, gain * left[i], outputDcPole);
        right[i] = dc.process (1, gain * right[i], outputDcPole);
    }
    outDc = dc;
    const bool inOctets = Dulo::avx2ClonesRun();
    saturate (left, numSamples, inOctets);
    saturate (right, numSamples, inOctets);
}
