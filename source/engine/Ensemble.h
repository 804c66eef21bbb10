#pragma once

#include "engine/GrainShifter.h"

#include <array>

namespace Dulo
{
// Two lattices of six grain shifters. A lattice runs three stages in turn;
// each stage feeds its input to one shifter raised by up (even index) and one
// lowered by down (odd index) and outputs the mean of the pair.
struct Ensemble
{
    std::array<GrainShifter, 6> latticeA, latticeB;

    // Clears every line and sets the staggered starting phases.
    void prepare (double sampleRate);

    static float processLattice (std::array<GrainShifter, 6>& lattice, float x, float up, float down) noexcept
    {
        for (size_t stage = 0; stage < lattice.size(); stage += 2)
        {
            const float raised = lattice[stage].process (x, up);
            const float lowered = lattice[stage + 1].process (x, down);
            x = 0.5f * (raised + lowered);
        }

        return x;
    }
};
} // namespace Dulo
