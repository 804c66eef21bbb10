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
// Within a binade [2^(e-1), 2^e) a float is a multiple of u = 2^(e-24), and
// p + step rounds to p + d, d being step rounded to a multiple of u: the
// same d for every p of the binade while both the exact sum and the rounded
// one stay inside it, unless step / u ends in exactly a half (then the
// rounding goes to the even neighbour, which depends on p). Such runs are
// taken in one stretch, in double precision, where every value involved is
// exact; a step that leaves its binade, wraps or ties is taken singly, and a
// step that leaves the phase where it was ends the walk (it would forever).
// About log2 (1 / |step|) runs per cycle; in binades of fewer than 64 steps
// a run does not pay, and the steps are taken singly.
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

// e such that 2^(e-1) <= x < 2^e, for a normal positive x.
inline int binadeAbove (float x) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return (int) (bits >> 23) - 126;
}

inline double powerOfTwo (int k) noexcept
{
    const uint64_t bits = (uint64_t) (k + 1023) << 52;
    double x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

// Steps of equal size d from p before one would leave p's binade, at most
// `count`; 0 where none can be taken in a run.
inline int64_t equalRun (float p, float step, int64_t count, double& d) noexcept
{
    constexpr float tiny = 0x1p-60f;
    if (! (p > tiny && p < 1.0f && std::abs (step) > tiny))
        return 0;

    const int e = binadeAbove (p);
    const double lo = powerOfTwo (e - 1);
    const double hi = powerOfTwo (e);
    if (std::abs ((double) step) >= hi - lo)
        return 0;

    // step in units of the binade's spacing, below 2^23 here: its whole and
    // fractional parts, the tie, and the rounded step.
    const double u = powerOfTwo (e - 24);
    const double units = (double) step * powerOfTwo (24 - e);
    const auto whole = (int64_t) units;
    const double fraction = units - (double) whole;
    if (fraction == 0.5 || fraction == -0.5)
        return 0;
    d = (double) (whole + (fraction > 0.5) - (fraction < -0.5)) * u;
    if (d == 0.0)
        return 0;

    // Step j fits while the exact sum and the rounded one stay in the
    // binade: below hi going up, at or above lo going down.
    const double x = p, s = step, dd = std::abs (d);
    const bool up = d > 0.0;
    const double sumRoom = up ? hi - x - s : x + s - lo;
    const double resultRoom = up ? hi - x : x - lo;
    const auto fits = [&] (int64_t j) {
        const double sum = (double) j * dd, result = (double) (j + 1) * dd;
        return up ? (sum < sumRoom && result < resultRoom) : (sum <= sumRoom && result <= resultRoom);
    };
    int64_t k = std::clamp ((int64_t) (std::min (sumRoom, resultRoom - dd) / dd), (int64_t) 0, count);
    while (k > 0 && ! fits (k - 1))
        --k;
    while (k < count && fits (k))
        ++k;
    return k;
}

inline float advance (float phase, float step, int64_t count) noexcept
{
    // Below `near` a binade holds fewer than 64 steps, where single steps
    // cost less than finding a run; a phase of 256 steps a cycle or fewer
    // has runs only in part of its top binade, and takes plain steps.
    const float near = 128.0f * std::abs (step);
    if (near >= 0.5f)
    {
        for (; count > 0; --count)
            phase = wrapStep (phase, step);
        return phase;
    }
    while (count > 0)
    {
        for (; count > 0 && phase < near; --count)
            phase = wrapStep (phase, step);
        if (count == 0)
            break;

        double d = 0.0;
        if (const int64_t run = equalRun (phase, step, count, d); run > 0)
        {
            phase = (float) ((double) phase + (double) run * d);
            count -= run;
            continue;
        }
        const float next = wrapStep (phase, step);
        if (next == phase)
            return phase;
        phase = next;
        --count;
    }
    return phase;
}
} // namespace PhaseJump
} // namespace Dulo
