#include "engine/Ensemble.h"

namespace Dulo
{
namespace
{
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
} // namespace Dulo
