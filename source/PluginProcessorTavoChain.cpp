#include "PluginProcessor.h"
#include "engine/ReverbSettings.h"

#include "ParamsRoles.h"
#include "engine/Pitch.h"
#include "engine/SerialSvfs.h"

#include <algorithm>
#include <cmath>

using namespace Dulo;

namespace
{
constexpr float toneDamping = 1.4144272f; // Q 0.707

// volume * 2 times the crossfade from the dry signal to the mean of the
// lattices, through the low-pass and then the high-pass (as SerialSvfs, a
// local the output stores cannot alias), onto both channels.
void mixAndFilter (Svf& lowpass, Svf& highpass, const float* dry, const float* ensA, const float* ensB,
                   float* left, float* right, int numSamples, float ensembleAmount, float volume) noexcept
{
    if (numSamples <= 0)
        return;
    const float e = 0.1f * ensembleAmount;
    const float g = 2.0f * volume;
    const auto mix = [&] (int i) { return g * (e * 0.5f * (ensA[i] + ensB[i]) + (1.0f - e) * dry[i]); };

    SerialSvfs filters;
    filters.begin (lowpass, highpass, mix (0));
    for (int i = 1; i < numSamples; ++i)
        left[i - 1] = right[i - 1] = filters.step (mix (i));
    left[numSamples - 1] = right[numSamples - 1] = filters.finish (lowpass, highpass, numSamples - 1);
}

// Linear pan: 10 is fully left, 0 fully right.
void pan (juce::AudioBuffer<float>& out, const float* left, const float* right, int numSamples, float position) noexcept
{
    const float p = 0.1f * position;
    juce::FloatVectorOperations::multiply (out.getWritePointer (0), left, p, numSamples);
    juce::FloatVectorOperations::multiply (out.getWritePointer (1), right, 1.0f - p, numSamples);
}
} // namespace

// Phaser on the bus, ensemble lattices into scratch 0 and 1, the volume and
// ensemble mix through the tone filters into scratch 2 and 3, then echo,
// reverb and pan into the output, which this chain writes first.
void DuloProcessor::runTavoChain (juce::AudioBuffer<float>& out, int numSamples) noexcept
{
    const auto sr = (float) getSampleRate();
    auto* bus = tavoBus.getWritePointer (0);
    auto* ensA = fxScratch.getWritePointer (0);
    auto* ensB = fxScratch.getWritePointer (1);
    auto* left = fxScratch.getWritePointer (2);
    auto* right = fxScratch.getWritePointer (3);

    phaser.process (bus, numSamples, param (Role::Osc1PhaseRate), param (Role::Osc1PhaseWidth),
                    param (Role::Osc1PhaseModAmt), param (Role::Osc1PhaseAmt));

    const auto& ratios = ensembleRatiosAt (param (Role::Osc1EnsembleRate1), param (Role::Osc1EnsembleRate2));
    ensemble.process (bus, ensA, ensB, numSamples, ratios[0], ratios[1]);

    tuneToneFilters (sr);
    mixAndFilter (toneLowpass, toneHighpass, bus, ensA, ensB, left, right, numSamples,
                  param (Role::Osc1EnsembleAmt), param (Role::Osc1Volume));

    // The tone filters leave both sides alike: one echo serves both.
    echo.process (left, numSamples, param (Role::Osc1EchoDelay), param (Role::Osc1EchoRepeat),
                  param (Role::Osc1EchoAmt));
    std::copy (left, left + numSamples, right);

    reverbTavo.setParameters (tavoClocks().reverb());
    reverbTavo.processStereo (left, right, numSamples);

    pan (out, left, right, numSamples, param (Role::Osc1Pan));
}

// The tone filters at their cutoffs, the low-pass never below the
// high-pass; retuned only where the pitches or the rate differ from the last
// ones' bits.
void DuloProcessor::tuneToneFilters (float sampleRate) noexcept
{
    const float hipass = param (Role::Osc1Hipass);
    const ToneTuning now { std::max (param (Role::Osc1Lowpass), hipass), hipass, sampleRate };
    if (! toneTunedAt.changeTo (now))
        return;
    toneLowpass.setCutoff (pitchHz (now.lowpass), toneDamping, sampleRate);
    toneHighpass.setCutoff (pitchHz (now.hipass), toneDamping, sampleRate);
}

// Each lattice shifts by its ratio 2^rate up and down.
const std::array<float, 2>& DuloProcessor::ensembleRatiosAt (float rate1, float rate2) noexcept
{
    return ensembleRatios.at ({ rate1, rate2 }, [] (const std::array<float, 2>& rates) {
        return std::array<float, 2> { std::exp2 (rates[0]), std::exp2 (rates[1]) };
    });
}

DuloProcessor::TavoClocks DuloProcessor::tavoClocks() const noexcept
{
    return { param (Role::Osc1PhaseRate), param (Role::Osc1EnsembleRate1), param (Role::Osc1EnsembleRate2),
             param (Role::Osc1EchoDelay), param (Role::Osc1RvbSize), param (Role::Osc1RvbDamp),
             param (Role::Osc1RvbWidth), param (Role::Osc1RvbAmt) };
}

// Time the sleeping chain owes: its LFO, windows, echo glide and reverb
// glides move on.
void DuloProcessor::restTavoChain (const TavoClocks& clocks, int numSamples) noexcept
{
    phaser.rest (numSamples, clocks.phaserRate);
    const auto& ratios = ensembleRatiosAt (clocks.ensembleRate1, clocks.ensembleRate2);
    ensemble.rest (numSamples, ratios[0], ratios[1]);
    echo.rest (numSamples, clocks.echoDelay);
    reverbTavo.setParameters (clocks.reverb());
    reverbTavo.rest (numSamples);
}

Dulo::ChainSleep::Peaks DuloProcessor::tavoChainPeaks() const noexcept
{
    return { std::max ({ busDc.peak (0), phaser.peak(), ensemble.peak(), toneLowpass.peak(), toneHighpass.peak(),
                         echo.peak() }),
             reverbTavo.peak() };
}

void DuloProcessor::clearTavoChain() noexcept
{
    busDc.clear (0);
    phaser.clear();
    ensemble.clear();
    toneLowpass.reset();
    toneHighpass.reset();
    echo.clear();
    reverbTavo.reset();
}
