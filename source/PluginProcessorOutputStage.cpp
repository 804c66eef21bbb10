#include "PluginProcessor.h"
#include "engine/Tanh.h"

#include <algorithm>
#include <atomic>

namespace
{
// The output DC blockers' pole, the same at every sample rate.
constexpr float outputDcPole = 0.9995f;

// tanh in place, four lanes at a time.
void saturate (float* x, int numSamples) noexcept
{
    Dulo::transformInPlace (
        x, numSamples, [] (Dulo::Quad q) { return Dulo::tanhFastQuad (q); }, [] (float v) { return Dulo::tanhFast (v); });
}
} // namespace

// Both output channels: half the patch trim and a DC blocker in one pass,
// the channels' blockers side by side in a local copy, whose state the
// sample stores cannot alias; then tanh, four samples at a time, which holds
// every sample inside [-1, 1]. Behind sleeping chains the silent output
// stays silent once the blockers have come to rest.
void DuloProcessor::runOutputStage (juce::AudioBuffer<float>& out, int numSamples, bool chainsSilent) noexcept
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
    saturate (left, numSamples);
    saturate (right, numSamples);
}
