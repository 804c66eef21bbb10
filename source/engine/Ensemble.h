#pragma once

#include "engine/GrainShifter.h"

#include <array>

namespace Dulo
{
// Two lattices of six grain shifters. A lattice runs three stages in turn;
// each stage feeds its input to one shifter raised by the ratio (even index)
// and one lowered by its inverse (odd index) and outputs the mean of the
// pair. A stage's four shifters (A raised, A lowered, B raised, B lowered)
// run as the lanes of one GrainLanes.
struct Ensemble
{
    std::array<GrainShifter, 6> latticeA, latticeB;

    // Clears every line and sets the staggered starting phases.
    void prepare (double sampleRate);

    // Both lattices on the same input, A shifting by ratioA, B by ratioB;
    // silence until every line is sized. outA and outB must be apart; in
    // may be either of them.
    void process (const float* in, float* outA, float* outB, int numSamples, float ratioA, float ratioB) noexcept;

    // numSamples of silence: every shifter's window and write position move
    // on as they would have.
    void rest (int numSamples, float ratioA, float ratioB) noexcept;

    float peak() const noexcept;
    void clear() noexcept;

private:
    bool sized() const noexcept;
};
} // namespace Dulo
