/*
 * Gives the twelve grain shifters of two lattices their staggered start phases, then runs them
 * either on audio or over silence. Process builds three GrainLanes stages, each holding four
 * shifters, and runs them in series through the two outputs. After that pass, each stage's store
 * is called. Process and rest both do nothing to the shifters until every shifter's buffer is
 * sized.
 */
#include "engine/Ensemble.h"
#include "engine/TargetClones.h"

#include <algorithm>

namespace Dulo
{
namespace
{
// Lattice A steps by 0.13 and lattice B by 0.17 from 0.07, so no two of the twelve shifters start
// at the same phase.
constexpr std::array<float, 6> startPhasesA { 0.0f, 0.13f, 0.26f, 0.39f, 0.52f, 0.65f };
constexpr std::array<float, 6> startPhasesB { 0.07f, 0.24f, 0.41f, 0.58f, 0.75f, 0.92f };
} // namespace

void Ensemble::prepare (double sampleRate)
{
    for (size_t i = 0; i < latticeA.size(); ++i)
    {
        latticeA[i].prepare (sampleRate, startPhasesA[i]);
        latticeB[i].prepare (sampleRate, startPhasesB[i]);
    }
}

bool Ensemble::sized() const noexcept
{
    const auto hasLine = [] (const GrainShifter& s) { return ! s.buffer.empty(); };
    return std::all_of (latticeA.begin(), latticeA.end(), hasLine)
           && std::all_of (latticeB.begin(), latticeB.end(), hasLine);
}

void Ensemble::rest (int numSamples, float ratioA, float ratioB) noexcept
{
    if (! sized())
        return;
    // Even shifters are raised by the ratio, odd ones lowered by its inverse.
    for (size_t i = 0; i < latticeA.size(); ++i)
    {
        // With ratioA 2, even shifters get 2 and odd ones 0.5.
        latticeA[i].rest (numSamples, i % 2 == 0 ? ratioA : 1.0f / ratioA);
        latticeB[i].rest (numSamples, i % 2 == 0 ? ratioB : 1.0f / ratioB);
    }
}

float Ensemble::peak() const noexcept
{
    float largest = 0.0f;
    for (const auto* lattice : { &latticeA, &latticeB })
        for (const auto& shifter : *lattice)
            largest = std::max (largest, peakOf (shifter.buffer));
    return largest;
}

void Ensemble::clear() noexcept
{
    for (auto* lattice : { &latticeA, &latticeB })
        for (auto& shifter : *lattice)
            std::fill (shifter.buffer.begin(), shifter.buffer.end(), 0.0f);
}

DULO_AVX2_CLONES void Ensemble::process (const float* in, float* outA, float* outB, int numSamples, float ratioA, float ratioB) noexcept
{
    // Until every buffer is sized, both outputs are zeros of the block's length.
    if (! sized())
    {
        std::fill (outA, outA + numSamples, 0.0f);
        std::fill (outB, outB + numSamples, 0.0f);
        return;
    }

    // The order matches each stage's lanes: A raised, A lowered, B raised, B lowered.
    const std::array<float, 4> ratios { ratioA, 1.0f / ratioA, ratioB, 1.0f / ratioB };
    const auto stage = [&] (size_t i) {
        // Stage i pairs shifters i and i + 1, so stages 0, 2 and 4 cover indices 0 to 5 of each
        // lattice.
        return GrainLanes ({ &latticeA[i], &latticeA[i + 1], &latticeB[i], &latticeB[i + 1] }, ratios);
    };
    std::array<GrainLanes, 3> stages { stage (0), stage (2), stage (4) };

    // The stages in series, the outputs holding each stage's result: a
    // stage's sample depends only on the earlier stages' same sample.
    GrainLanes::processSeries<3> ({ &stages[0], &stages[1], &stages[2] }, in, in, outA, outB, numSamples,
                                  avx2ClonesRun());

    for (const auto& lanes : stages)
        lanes.store();
}
} // namespace Dulo
