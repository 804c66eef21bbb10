#pragma once

#include "Phase.h"
#include "PhaseJump.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Dulo
{
// A phase's ramp over a block: the phase before each of `count` steps of
// advancePhase, bit for bit, and the phase after them. It follows
// PhaseJump's law: within a binade a run of steps adds a fixed count of
// units to the bit pattern, so the run is written as a ramp of bit patterns
// (independent of each other, unlike the steps); steps that leave a binade,
// wrap, tie or lie near 0 are taken singly, and a step that leaves the phase
// where it was holds it for the rest of the block. A slow phase (an LFO)
// crosses a binade a few times a cycle, so the ramp keeps its step and the
// runs of the last binade met, and works them out again only when either
// changes.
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
        const float near = std::max (16.0f * std::abs (step), 0x1p-60f);
        int i = 0;
        while (i < count)
        {
            if (phase >= near && phase < 1.0f)
            {
                const int steps = runFrom (out + i, phase, count - i);
                i += steps;
                if (i == count)
                    break;
            }
            const float before = phase;
            out[i++] = phase;
            advancePhase (phase, step);
            if (phase == before)
            {
                std::fill (out + i, out + count, phase);
                break;
            }
        }
        return phase;
    }

private:
    // The run from phase, at most `limit` steps, into out; phase moves past it.
    int runFrom (float* out, float& phase, int limit) noexcept
    {
        const uint32_t bits = PhaseJump::bitsOf (phase);
        const int at = 126 - (int) (bits >> 23);
        if (at != binade)
        {
            run = PhaseJump::BinadeRun::of (step, -at);
            binade = at;
        }
        const auto steps = (int) run.stepsFrom ((int32_t) (bits & 0x7fffffu), limit);
        const auto delta = (uint32_t) run.delta;
        uint32_t ramp = bits;
        for (int k = 0; k < steps; ++k)
        {
            out[k] = PhaseJump::floatOf (ramp);
            ramp += delta;
        }
        phase = PhaseJump::floatOf (ramp);
        return steps;
    }
};
} // namespace Dulo
