#pragma once

#include "ChainSleep.h"
#include "DelayTap.h"
#include "Phase.h"
#include "PhaseJump.h"
#include "Pitch.h"
#include "Tanh.h"

#include <algorithm>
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
// input plus mix times its tap.
struct Chorus
{
    std::vector<float> line;
    int32_t writeIndex = 0;
    float phase1 = 0.0f;
    float phase2 = 0.25f;
    float last = 0.0f;
    double sampleRate = 44100.0;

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
        const float inc1 = increment (settings.rate1);
        const float inc2 = increment (settings.rate2);
        const float feedback = 0.1f * settings.intensity;
        const float maxDelay = (float) line.size() - 4.0f;

        // The sweeps go first into the tap outputs, so that the line's pass
        // calls no library sine; the phases and the feedback state run in
        // locals, which the line and tap stores cannot alias.
        float p1 = phase1;
        float p2 = phase2;
        for (int i = 0; i < n; ++i)
        {
            tap1[i] = lfo (p1);
            tap2[i] = lfo (p2);
            advancePhase (p1, inc1);
            advancePhase (p2, inc2);
        }
        phase1 = p1;
        phase2 = p2;

        const float depth = settings.depth;
        float previous = last;
        for (int i = 0; i < n; ++i)
        {
            line[(size_t) writeIndex] = in[i] + tanhFast (feedback * previous);
            const float t1 = readTap (std::min (ms * (10.0f + depth * tap1[i]), maxDelay));
            tap2[i] = readTap (std::min (ms * (20.0f + depth * tap2[i]), maxDelay));
            tap1[i] = t1;
            previous = t1;

            if (++writeIndex == (int32_t) line.size())
                writeIndex = 0;
        }
        last = previous;

        const float mix = 0.1f * settings.dryWet;
        for (int i = 0; i < n; ++i)
        {
            left[i] = in[i] + mix * tap1[i];
            right[i] = in[i] + mix * tap2[i];
        }
    }

    // n samples of silence: the LFOs and the write position move on as they
    // would have.
    void rest (int n, const Settings& settings) noexcept
    {
        if (line.empty())
            return;
        phase1 = PhaseJump::advance (phase1, increment (settings.rate1), n);
        phase2 = PhaseJump::advance (phase2, increment (settings.rate2), n);
        writeIndex = (int32_t) (((int64_t) writeIndex + n) % (int64_t) line.size());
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
    float increment (float octave) const noexcept { return pitchHz (octave) / (float) sampleRate; }

    static float lfo (float phase) noexcept
    {
        return 0.5f + 0.5f * std::sin (6.2831855f * phase);
    }

    // The line read delay samples behind writeIndex.
    float readTap (float delay) const noexcept
    {
        return DelayTap (writeIndex, delay, (int32_t) line.size()).read (line);
    }
};
} // namespace Dulo
