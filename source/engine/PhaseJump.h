#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Dulo
{
// A phase in cycles moved on by `count` steps at once, bit for bit where
// `count` single steps would take it: each step q = p + step in single
// precision, then 1 taken off where q reached 1, or 1 added where q fell
// below 0 (advancePhase's law for steps in [0, 1), the grain shifters' for
// steps of either sign).
//
// Within a binade [2^(e-1), 2^e) a float is 2^(e-1) + m u, m a whole number
// below 2^23 and u = 2^(e-24), its bit pattern that of 2^(e-1) plus m. A
// step adds step / u to m exactly and rounds to m + delta, delta being
// step / u rounded: the same delta for every m while both the exact sum and
// the rounded one stay inside the binade. Where step / u ends in exactly a
// half the sum ties and rounds to the even one of its two neighbours: from
// an even m that is m plus the even one of floor (step / u) and the next
// whole number, the same for every even m, so the steps from an even m run
// too. Such runs are taken in one stretch on the bit pattern, their length
// found by a multiplication; a step that leaves its binade, wraps or ties
// from an odd m is taken singly, and a step that leaves the phase where it
// was ends the walk (it would forever). About log2 (1 / |step|) runs per
// cycle; below 16 steps' width from 0 the binades hold too few steps for a
// run to pay, and the steps are taken singly.
namespace PhaseJump
{
inline float wrapStep (float p, float step) noexcept
{
    float q = p + step;
    if (q >= 1.0f)
        q -= 1.0f;
    else if (q < 0.0f)
        q += 1.0f;
    return q;
}

// One binade's runs for one step: from every m in [first, last] a step adds
// delta (0: no runs in this binade), from the even ones only where the step
// ties (`oddStops` 1).
struct BinadeRun
{
    int32_t delta;
    int32_t first;
    int32_t last;
    int32_t oddStops;
    uint64_t reciprocal; // floor (2^48 / |delta|) + 1

    // Steps of delta from m before one would leave [first, last], at most
    // `count`. The room over |delta| is below 2^23, so the multiplication's
    // error (under room / 2^48) stays below the distance of its fraction to
    // the next whole number (at least 1 / |delta|).
    int64_t stepsFrom (int32_t m, int64_t count) const noexcept
    {
        if (m < first || m > last || (m & oddStops) != 0)
            return 0;
        const auto room = (uint64_t) (delta > 0 ? last - m : m - first);
        const auto steps = (int64_t) ((unsigned __int128) room * reciprocal >> 48) + 1;
        return std::min (steps, count);
    }

    // The runs of `step` in the binade [2^(e-1), 2^e), e <= 0. Going up, the
    // exact sum m + units stays below 2^23 and so does m + delta; going down
    // both stay at or above 0. A tie keeps both of the sum's neighbours,
    // m + below and m + below + 1, inside the binade.
    static BinadeRun of (float step, int e) noexcept
    {
        constexpr double top = 8388608.0; // 2^23
        const double units = std::ldexp ((double) step, 24 - e);
        if (std::abs (units) >= top)
            return none();
        const double below = std::floor (units);
        if (units - below == 0.5)
        {
            const auto lower = (int32_t) below;
            const int32_t delta = lower + (lower & 1);
            if (delta == 0)
                return none();
            return { delta, std::max (0, -lower), std::min ((int32_t) top - 1, (int32_t) top - 2 - lower), 1,
                     reciprocalOf (delta) };
        }
        const auto delta = (int32_t) (units - below > 0.5 ? below + 1.0 : below);
        if (delta == 0)
            return none();
        if (delta > 0)
            return { delta, 0, (int32_t) std::min (std::ceil (top - units), top - delta) - 1, 0, reciprocalOf (delta) };
        return { delta, (int32_t) std::max (std::ceil (-units), (double) -delta), (int32_t) top - 1, 0,
                 reciprocalOf (delta) };
    }

private:
    static BinadeRun none() noexcept { return { 0, 0, -1, 0, 0 }; }

    static uint64_t reciprocalOf (int32_t delta) noexcept
    {
        return ((uint64_t) 1 << 48) / (uint64_t) std::abs (delta) + 1;
    }
};

// The runs of one step in the binades met so far, [2^-(i+1), 2^-i) at i.
class BinadeRuns
{
public:
    explicit BinadeRuns (float stepToRun) noexcept : step (stepToRun) {}

    const BinadeRun& at (int i) noexcept
    {
        if ((known >> i & 1) == 0)
        {
            runs[i] = BinadeRun::of (step, -i);
            known |= (uint64_t) 1 << i;
        }
        return runs[i];
    }

private:
    float step;
    uint64_t known = 0;
    BinadeRun runs[64];
};

inline uint32_t bitsOf (float x) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

inline float floatOf (uint32_t bits) noexcept
{
    float x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

// The walk of `count` steps that advance takes, for callers that also see
// the steps: runs where the phase lies in [16 |step|, 1) (runAt (i) gives
// the runs of the binade [2^-(i+1), 2^-i)), single steps elsewhere;
// onRun (bits, delta, steps) before a run from the bit pattern `bits`,
// onStep (phase) before a single step. It ends early where a step would
// leave the phase where it was. A step up to 1/32 from a phase in
// [0, 16 step) neither wraps (the sum stays below 17/32) nor leaves the
// phase where it was (the step is over a sixteenth of the phase, far over
// half its unit), so such steps go without those checks.
//
// A Walker is a walk under way, taken a stretch at a time: the plain steps
// near 0, or a run and the single step after it, or a single step.
struct Walker
{
    float phase;
    float step;
    int64_t count; // the steps left
    float near;
    bool climbsPlainly;
    bool stands = false; // a step would leave the phase where it was

    Walker (float startPhase, float stepToTake, int64_t steps) noexcept
        : phase (startPhase), step (stepToTake), count (steps), near (std::max (16.0f * std::abs (stepToTake), tiny)),
          climbsPlainly (16.0f * stepToTake >= tiny && stepToTake <= 0x1p-5f)
    {
    }

    bool done() const noexcept { return count <= 0 || stands; }

    template <typename RunAt, typename OnRun, typename OnStep>
    void stretch (RunAt&& runAt, OnRun&& onRun, OnStep&& onStep) noexcept
    {
        if (phase >= near && phase < 1.0f)
        {
            const uint32_t bits = bitsOf (phase);
            const BinadeRun& run = runAt (126 - (int) (bits >> 23));
            const int64_t steps = run.stepsFrom ((int32_t) (bits & 0x7fffffu), count);
            onRun (bits, run.delta, steps);
            phase = floatOf (bits + (uint32_t) (steps * run.delta));
            count -= steps;
            if (count == 0)
                return;
        }
        else if (climbsPlainly && phase >= 0.0f && phase < near)
        {
            for (; count > 0 && phase < near; --count)
            {
                onStep (phase);
                phase += step;
            }
            return;
        }
        const float next = wrapStep (phase, step);
        if (next == phase)
        {
            stands = true;
            return;
        }
        onStep (phase);
        phase = next;
        --count;
    }

private:
    static constexpr float tiny = 0x1p-60f;
};

// The walk in one go: returns the phase, `count` then holding the steps
// left.
template <typename RunAt, typename OnRun, typename OnStep>
inline float walk (float phase, float step, int64_t& count, RunAt&& runAt, OnRun&& onRun, OnStep&& onStep) noexcept
{
    Walker walker (phase, step, count);
    while (! walker.done())
        walker.stretch (runAt, onRun, onStep);
    count = walker.count;
    return walker.phase;
}

inline float advance (float phase, float step, int64_t count) noexcept
{
    BinadeRuns runs (step);
    return walk (
        phase, step, count, [&runs] (int i) -> const BinadeRun& { return runs.at (i); },
        [] (uint32_t, int32_t, int64_t) {}, [] (float) {});
}

// Two phases moved on `count` steps each, as advance moves each: their
// walks go a stretch each in turn, so that the processor overlaps them (the
// steps of one walk wait on each other, those of the other walk do not).
inline void advanceSideBySide (float& first, float firstStep, float& second, float secondStep, int64_t count) noexcept
{
    BinadeRuns firstRuns (firstStep);
    BinadeRuns secondRuns (secondStep);
    Walker a (first, firstStep, count);
    Walker b (second, secondStep, count);
    const auto noRun = [] (uint32_t, int32_t, int64_t) {};
    const auto noStep = [] (float) {};
    while (! a.done() || ! b.done())
    {
        if (! a.done())
            a.stretch ([&firstRuns] (int i) -> const BinadeRun& { return firstRuns.at (i); }, noRun, noStep);
        if (! b.done())
            b.stretch ([&secondRuns] (int i) -> const BinadeRun& { return secondRuns.at (i); }, noRun, noStep);
    }
    first = a.phase;
    second = b.phase;
}
} // namespace PhaseJump
} // namespace Dulo
