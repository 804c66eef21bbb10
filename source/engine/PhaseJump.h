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
// About log2 (1 / |step|) runs per cycle; a step of 1/64 cycle or more has
// runs too short to pay, and every step is taken singly.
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
    const float size = std::abs (step);
    if (! (p > tiny && p < 1.0f && size > tiny && size < 1.0f))
        return 0;

    const int e = binadeAbove (p);
    const double lo = powerOfTwo (e - 1);
    const double hi = powerOfTwo (e);
    const double u = powerOfTwo (e - 24);
    const double units = (double) step / u;
    if (units - std::floor (units) == 0.5)
        return 0;
    d = std::nearbyint (units) * u;
    if (d == 0.0)
        return 0;

    const double x = p, s = step;
    const auto fits = [&] (int64_t j) {
        const double at = x + (double) j * d;
        return d > 0.0 ? (at + s < hi && at + d < hi) : (at + s >= lo && at + d >= lo);
    };
    const double room = d > 0.0 ? std::min (hi - x - s, hi - x - d) : std::min (x + s - lo, x + d - lo);
    int64_t k = std::clamp ((int64_t) (room / std::abs (d)), (int64_t) 0, count);
    while (k > 0 && ! fits (k - 1))
        --k;
    while (k < count && fits (k))
        ++k;
    return k;
}

inline float advance (float phase, float step, int64_t count) noexcept
{
    if (std::abs (step) >= 0x1p-6f)
    {
        for (; count > 0; --count)
            phase = wrapStep (phase, step);
        return phase;
    }
    while (count > 0)
    {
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
