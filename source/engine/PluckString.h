#pragma once

#include "Quad.h"
#include "Tanh.h"

#include <algorithm>

namespace Dulo
{
// A Pluck voice's string: a line of samples read `loop` samples behind the
// write position (the position wrapped into the line, then interpolated
// linearly toward the sample after it, the line's first after its last).
// Each sample y = 10 tanh (0.1 (0.999 (p + x) / 2 + 0.1 e tone env)), with
// x this read, p the one before, e the shared exciter signal and env its
// envelope, is written back and is the string's output.
//
// The samples run in groups of one (a float) or four (a register of lanes,
// each lane the float's operations): a group's reads, then the limiter on
// its lanes, then its writes. Groups of four need every read of a group to
// lie behind its first write, so a loop of at least six samples; a short
// last group leaves its other lanes at zero.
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

inline Quad limitString (Quad v) noexcept
{
    return 10.0f * tanhFastQuad (0.1f * v);
}

struct PluckString
{
    float* line;
    int size;
    float loop;
    float tone;
    int write;
    float last;

    // `length` samples into samples[] (in groups of Value: float or Quad;
    // with Quad, samples holds whole registers), fed exciter[n] * excitation[n].
    template <typename Value>
    void render (float* samples, const float* exciter, const float* excitation, int length) noexcept
    {
        constexpr int width = (int) (sizeof (Value) / sizeof (float));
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

    void gather (Quad& x, Quad& previous, Quad& drive, const float* exciter, const float* excitation,
                 int count) noexcept
    {
        if (count == 4)
        {
            const float x0 = read();
            const float x1 = read();
            const float x2 = read();
            const float x3 = read();
            x = Quad { x0, x1, x2, x3 };
            previous = Quad { last, x0, x1, x2 };
            last = x3;
            drive = 0.1f * loadQuad (exciter) * tone * loadQuad (excitation);
            return;
        }
        for (int k = 0; k < count; ++k)
        {
            previous[k] = last;
            x[k] = last = read();
            drive[k] = driveAt (exciter, excitation, k);
        }
    }

    // The group's outputs into out[] and their first `count` into the line
    // from position `at` on.
    void emit (float* out, float y, int, int& at) noexcept
    {
        *out = y;
        writeLine (at, y);
    }

    void emit (float* out, Quad y, int count, int& at) noexcept
    {
        storeQuad (out, y);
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
