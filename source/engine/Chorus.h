#pragma once

#include "ChainSleep.h"
#include "DelayTap.h"
#include "Kept.h"
#include "LibrarySine.h"
#include "PhaseJump.h"
#include "PhaseRamp.h"
#include "Pitch.h"
#include "Quad.h"
#include "Tanh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Dulo
{
// The Pluck chain's two-tap chorus. Two sine LFOs, l = 0.5 + 0.5 sin (2 pi
// phase), sweep tap 1 over 10 to 10 + depth ms and tap 2 over 20 to 20 +
// depth ms, each delay held to N - 4 samples of the N-sample line. The line
// is written with x + tanh (feedback * last), last being tap 1's previous
// value; the taps are read with linear interpolation. Each output is the dry
// input plus mix times its tap. The line's pass goes in stretches shorter
// than the shortest delay, whose reads therefore see none of their writes:
// a stretch's reads first, four samples in lanes, then its writes.
struct Chorus
{
    std::vector<float> line;
    int32_t writeIndex = 0;
    float phase1 = 0.0f;
    float phase2 = 0.25f;
    float last = 0.0f;
    double sampleRate = 44100.0;
    PhaseRamp ramp1, ramp2;                                 // the LFOs' steps and their last binades' runs
    Kept<std::array<float, 3>, std::array<float, 2>> steps; // the LFOs' steps at their rates and the sample rate

    // A block's settings in the controls' own units.
    struct Settings
    {
        float rate1 = -9.0f; // LFO rates as octave values (5.0 = 440 Hz)
        float rate2 = -9.0f;
        float depth = 0.0f;     // sweep width in milliseconds
        float intensity = 0.0f; // feedback x 10
        float dryWet = 0.0f;    // tap level x 10
    };

    // Sizes the line for 200 ms and clears it; the LFO phases run on.
    void prepare (double newSampleRate)
    {
        sampleRate = newSampleRate;
        line.assign ((size_t) (0.2 * newSampleRate) + 4, 0.0f);
        writeIndex = 0;
        last = 0.0f;
    }

    // Runs n samples of in: tap1 and tap2 (apart from in) receive the two
    // taps, left and right the dry signal plus mix times each tap. An
    // unsized line passes the dry signal and stands still.
    void process (const float* in, float* tap1, float* tap2, float* left, float* right, int n,
                  const Settings& settings) noexcept
    {
        if (line.empty())
        {
            bypass (in, left, right, n);
            return;
        }

        const auto rate = (float) sampleRate;
        const float ms = rate * 0.001f;
        const auto [inc1, inc2] = increments (settings);
        const float maxDelay = (float) line.size() - 4.0f;

        // The sweeps go first into the tap outputs, so that the line's pass
        // calls no library sine: the slow phases as ramps (PhaseRamp), then
        // their sines in place (the library's, in lanes where LibrarySine.h
        // has them). Then each sweep becomes its tap's delay.
        phase1 = ramp1.write (tap1, phase1, inc1, n);
        phase2 = ramp2.write (tap2, phase2, inc2, n);
        lfo (tap1, n);
        lfo (tap2, n);

        const float depth = settings.depth;
        const auto delays = [ms, depth, maxDelay] (float* x, float base, int count) {
            transformInPlace (
                x, count, [=] (Quad l) { return heldBelow (ms * (base + depth * l), maxDelay); },
                [=] (float l) { return std::min (ms * (base + depth * l), maxDelay); });
        };
        delays (tap1, 10.0f, n);
        delays (tap2, 20.0f, n);

        const float feedback = 0.1f * settings.intensity;
        const int stretch = stretchLength (tap1, tap2, n);
        for (int start = 0; start < n; start += stretch)
        {
            const int count = std::min (stretch, n - start);
            if (count >= 4)
                runStretch (in + start, tap1 + start, tap2 + start, count, feedback);
            else
                runSamples (in + start, tap1 + start, tap2 + start, count, feedback);
        }

        const float mix = 0.1f * settings.dryWet;
        for (int i = 0; i < n; ++i)
        {
            left[i] = in[i] + mix * tap1[i];
            right[i] = in[i] + mix * tap2[i];
        }
    }

    // The line's pass over n samples whose delays tap1 and tap2 hold, each
    // replaced by its tap, one sample at a time: the line written at the
    // write position with in + tanh (feedback * last), then both taps read.
    void runSamples (const float* in, float* tap1, float* tap2, int n, float feedback) noexcept
    {
        float previous = last;
        for (int i = 0; i < n; ++i)
        {
            line[(size_t) writeIndex] = in[i] + tanhFast (feedback * previous);
            const float t1 = readTap (tap1[i]);
            tap2[i] = readTap (tap2[i]);
            tap1[i] = t1;
            previous = t1;

            if (++writeIndex == (int32_t) line.size())
                writeIndex = 0;
        }
        last = previous;
    }

    // runSamples' values bit for bit where every delay is at least n + 2
    // samples, so that no read of the stretch reaches a place the stretch
    // writes: every read first, four samples in lanes (each lane the
    // operations of DelayTap), then the writes, tanh in lanes too; the few
    // samples past the last four go one at a time.
    void runStretch (const float* in, float* tap1, float* tap2, int n, float feedback) noexcept
    {
        const auto size = (int32_t) line.size();
        const QuadInts offsets { 0, 1, 2, 3 };
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            QuadInts at = splatInts (writeIndex + i) + offsets;
            at = at - (splatInts (size) & (at >= size));
            storeQuad (tap1 + i, readTaps (at, loadQuad (tap1 + i)));
            storeQuad (tap2 + i, readTaps (at, loadQuad (tap2 + i)));
        }
        for (; i < n; ++i)
        {
            const auto at = (int32_t) (writeIndex + i >= size ? writeIndex + i - size : writeIndex + i);
            tap1[i] = DelayTap (at, tap1[i], size).read (line);
            tap2[i] = DelayTap (at, tap2[i], size).read (line);
        }

        const int first = std::min (n, size - writeIndex);
        writeLine (line.data() + writeIndex, in, tap1, 0, first, feedback);
        writeLine (line.data(), in, tap1, first, n, feedback);
        writeIndex += n;
        if (writeIndex >= size)
            writeIndex -= size;
        last = tap1[n - 1];
    }

    // n samples of silence: the LFOs and the write position move on as they
    // would have.
    void rest (int n, const Settings& settings) noexcept
    {
        if (line.empty())
            return;
        const auto [inc1, inc2] = increments (settings);
        phase1 = PhaseJump::advance (phase1, inc1, n);
        phase2 = PhaseJump::advance (phase2, inc2, n);
        writeIndex = positionAfter (writeIndex, n, line.size());
    }

    float peak() const noexcept { return std::max (peakOf (line), peakOf (last)); }

    void clear() noexcept
    {
        std::fill (line.begin(), line.end(), 0.0f);
        last = 0.0f;
    }

    // The chorus switched off: both outputs carry the dry signal.
    static void bypass (const float* in, float* left, float* right, int n) noexcept
    {
        std::copy (in, in + n, left);
        std::copy (in, in + n, right);
    }

private:
    // Each LFO's step per sample, its rate an octave value.
    std::array<float, 2> increments (const Settings& settings) noexcept
    {
        return steps.at ({ settings.rate1, settings.rate2, (float) sampleRate }, [] (const std::array<float, 3>& at) {
            return std::array<float, 2> { pitchHz (at[0]) / at[2], pitchHz (at[1]) / at[2] };
        });
    }

    // n phases replaced by their LFO values, 0.5 + 0.5 sin (6.2831855 phase).
    static void lfo (float* x, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            x[i] = 6.2831855f * x[i];
        librarySines (x, n);
        for (int i = 0; i < n; ++i)
            x[i] = 0.5f + 0.5f * x[i];
    }

    // std::min (x, limit) in lanes: the limit where it is below x.
    static Quad heldBelow (Quad x, float limit) noexcept
    {
        const QuadInts over = splat (limit) < x;
        return (Quad) ((over & (QuadInts) splat (limit)) | (~over & (QuadInts) x));
    }

    // The longest stretch whose reads come before its writes: two samples
    // short of the shortest delay, at most n (below 4 where a delay is that
    // short).
    static int stretchLength (const float* delay1, const float* delay2, int n) noexcept
    {
        float shortest = (float) n + 2.0f;
        for (int i = 0; i < n; ++i)
            shortest = std::min (shortest, std::min (delay1[i], delay2[i]));
        return std::max ((int) shortest - 2, 1);
    }

    // Four taps in lanes from write positions at and delays.
    Quad readTaps (QuadInts at, Quad delay) const noexcept
    {
        return DelayTapLanes (at, delay, (int32_t) line.size()).read (line);
    }

    // Samples from to to - 1 of a stretch into out onwards: in + tanh
    // (feedback * the first tap before each, `last` before the stretch),
    // four in lanes.
    void writeLine (float* out, const float* in, const float* tap1, int from, int to, float feedback) const noexcept
    {
        int i = from;
        if (i == 0 && i < to)
        {
            out[0] = in[0] + tanhFast (feedback * last);
            ++i;
        }
        for (; i + 4 <= to; i += 4)
            storeQuad (out + i - from, loadQuad (in + i) + tanhFastQuad (feedback * loadQuad (tap1 + i - 1)));
        for (; i < to; ++i)
            out[i - from] = in[i] + tanhFast (feedback * tap1[i - 1]);
    }

    // The line read delay samples behind writeIndex.
    float readTap (float delay) const noexcept
    {
        return DelayTap (writeIndex, delay, (int32_t) line.size()).read (line);
    }
};
} // namespace Dulo
