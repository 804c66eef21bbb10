#pragma once

#include "Octet.h"
#include "Quad.h"
#include "Tanh.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Dulo
{
// A Pluck voice's string: a line of samples read `loop` samples behind the
// write position (the position wrapped into the line, then interpolated
// linearly toward the sample after it, the line's first after its last).
// Each sample y = 10 tanh (0.1 (0.999 (p + x) / 2 + 0.1 e tone env)), with
// x this read, p the one before, e the shared exciter signal and env its
// envelope, is written back and is the string's output.
//
// The samples run in groups of one (a float), four (a Quad) or eight (an
// Octet), each lane of a group the float's operations: a group's reads
// (a whole group's on its lanes), then the limiter on its lanes, then its
// writes. A group needs every read of it to lie behind its first write, so
// a loop of at least six samples for four, ten for eight; a short last
// group leaves its other lanes at zero.
inline constexpr float stringLoss = 0.999f;

inline float readString (const float* line, int size, int write, float loop) noexcept
{
    float r = (float) write - loop;
    if (r < 0.0f)
        r += (float) size;
    if (r >= (float) size)
        r -= (float) size;
    const int j = (int) r;
    const int next = j + 1 < size ? j + 1 : 0;
    return line[j] + (r - (float) j) * (line[next] - line[j]);
}

inline float limitString (float v) noexcept
{
    return 10.0f * tanhFast (0.1f * v);
}

template <typename Lanes>
inline Lanes limitString (Lanes v) noexcept
{
    return 10.0f * tanhFastLanes (0.1f * v);
}

// The lanes one later: `first`, then all but the last of `x`.
inline Quad shiftIn (float first, Quad x) noexcept
{
    return __builtin_shufflevector (splat (first), x, 0, 4, 5, 6);
}

inline Octet shiftIn (float first, Octet x) noexcept
{
    return __builtin_shufflevector (splatLanes<Octet> (first), x, 0, 8, 9, 10, 11, 12, 13, 14);
}

struct PluckString
{
    float* line;
    int size;
    float loop;
    float tone;
    int write;
    float last;

    // `length` samples into samples[] (in groups of Value: float, Quad or
    // Octet; with lanes, samples holds whole registers), fed exciter[n] *
    // excitation[n].
    template <typename Value>
    void render (float* samples, const float* exciter, const float* excitation, int length) noexcept
    {
        constexpr int width = laneCount<Value>;
        int at = write;
        for (int n = 0; n < length; n += width)
        {
            const int count = std::min (width, length - n);
            Value x {}, previous {}, drive {};
            gather (x, previous, drive, exciter + n, excitation + n, count);
            emit (samples + n, limitString (stringLoss * 0.5f * (previous + x) + drive), count, at);
        }
    }

private:
    float read() noexcept
    {
        const float x = readString (line, size, write, loop);
        if (++write >= size)
            write = 0;
        return x;
    }

    float driveAt (const float* exciter, const float* excitation, int k) const noexcept
    {
        return 0.1f * exciter[k] * tone * excitation[k];
    }

    void gather (float& x, float& previous, float& drive, const float* exciter, const float* excitation,
                 int) noexcept
    {
        previous = last;
        x = last = read();
        drive = driveAt (exciter, excitation, 0);
    }

    template <typename Lanes>
    void gather (Lanes& x, Lanes& previous, Lanes& drive, const float* exciter, const float* excitation,
                 int count) noexcept
    {
        constexpr int width = laneCount<Lanes>;
        if (count == width)
        {
            x = readGroup<Lanes>();
            previous = shiftIn (last, x);
            last = x[width - 1];
            Lanes e, env;
            std::memcpy (&e, exciter, sizeof e);
            std::memcpy (&env, excitation, sizeof env);
            drive = 0.1f * e * tone * env;
            return;
        }
        for (int k = 0; k < count; ++k)
        {
            previous[k] = last;
            x[k] = last = read();
            drive[k] = driveAt (exciter, excitation, k);
        }
    }

    // A whole group's reads, readString's operations on lanes: each lane's
    // write position (wrapped), its read position, the two samples around it.
    template <typename Lanes>
    Lanes readGroup() noexcept
    {
        using Ints = decltype (Lanes {} < Lanes {});
        constexpr int width = laneCount<Lanes>;
        Ints at {};
        for (int k = 0; k < width; ++k)
            at[k] = write + k;
        at = at >= size ? at - size : at;
        write = write + width < size ? write + width : write + width - size;
        const Lanes wrap = splatLanes<Lanes> ((float) size);
        Lanes r = floatLanes<Lanes> (at) - loop;
        r = r < 0.0f ? r + wrap : r;
        r = r >= wrap ? r - wrap : r;
        const Ints j = truncateLanes (r);
        const Ints after = j + 1;
        uint32_t from[width], to[width];
        storeLanes (j, from);
        storeLanes (after < size ? after : Ints {}, to);
        Lanes a {}, b {};
        for (int k = 0; k < width; ++k)
        {
            a[k] = line[from[k]];
            b[k] = line[to[k]];
        }
        return a + (r - floatLanes<Lanes> (j)) * (b - a);
    }

    // The group's outputs into out[] and their first `count` into the line
    // from position `at` on.
    void emit (float* out, float y, int, int& at) noexcept
    {
        *out = y;
        writeLine (at, y);
    }

    template <typename Lanes>
    void emit (float* out, Lanes y, int count, int& at) noexcept
    {
        constexpr int width = laneCount<Lanes>;
        std::memcpy (out, &y, sizeof y);
        if (count == width && at + width < size)
        {
            std::memcpy (line + at, &y, sizeof y);
            at += width;
            return;
        }
        for (int k = 0; k < count; ++k)
            writeLine (at, out[k]);
    }

    void writeLine (int& at, float y) noexcept
    {
        line[at] = y;
        if (++at >= size)
            at = 0;
    }
};
} // namespace Dulo
