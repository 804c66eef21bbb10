#pragma once

#include "PhaseJump.h"

#include <algorithm>
#include <cstdint>

namespace Dulo
{
// A phase's ramp over a block: the phase before each of `count` steps of
// advancePhase, bit for bit, and the phase after them. It takes
// PhaseJump's walk: within a binade a run of steps adds a fixed count of
// units to the bit pattern, so the run is written as a ramp of bit patterns
// (independent of each other, unlike the steps); the walk's single steps are
// written one by one, and where a step would leave the phase where it was
// the phase holds for the rest of the block. A slow phase (an LFO) crosses
// a binade a few times a cycle, so the ramp keeps its step and the runs of
// the last binade met, and works them out again only when either changes.
struct PhaseRamp
{
    float step = 0.0f;
    int binade = -1; // the binade [2^-(binade+1), 2^-binade) of `run`; -1 = none
    PhaseJump::BinadeRun run {};

    float write (float* out, float phase, float newStep, int count) noexcept
    {
        if (PhaseJump::bitsOf (newStep) != PhaseJump::bitsOf (step))
        {
            step = newStep;
            binade = -1;
        }
        int64_t left = count;
        float* at = out;
        const auto writeRun = [&at] (uint32_t bits, int32_t delta, int64_t steps) {
            for (int64_t k = 0; k < steps; ++k, bits += (uint32_t) delta)
                *at++ = PhaseJump::floatOf (bits);
        };
        phase = PhaseJump::walk (
            phase, step, left, [this] (int i) -> const PhaseJump::BinadeRun& { return runIn (i); }, writeRun,
            [&at] (float p) { *at++ = p; });
        std::fill (at, at + left, phase);
        return phase;
    }

private:
    const PhaseJump::BinadeRun& runIn (int i) noexcept
    {
        if (i != binade)
        {
            run = PhaseJump::BinadeRun::of (step, -i);
            binade = i;
        }
        return run;
    }
};
} // namespace Dulo
