#pragma once

#include "ChainSleep.h"
#include "DelayTap.h"
#include "Quad.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Dulo
{
// The Tavo chain's two-line echo. Both lines share one write position and
// one delay, which follows its target (held to [1, N - 2] samples) through a
// 50 ms one-pole smoother, so a delay change bends the repeats' pitch. Each
// line is read with linear interpolation and written with its input plus
// feedback times that read; the output is dry * in + wet * read. Once the
// delay stands still the pass goes in stretches shorter than it, whose reads
// therefore see none of their writes: a stretch's reads first, four
// samples' taps in lanes, then its writes.
struct Echo
{
    std::vector<float> lineL;
    std::vector<float> lineR;
    int32_t writeIndex = 0;
    float smoothedDelay = -1.0f; // in samples; -1 = not yet set
    double sampleRate = 44100.0;

    // Silent lines of 2.2 s (plus 4 samples); the next block starts at its
    // target delay without a glide.
    void prepare (double newSampleRate)
    {
        sampleRate = newSampleRate;
        const auto size = (size_t) (2.2 * newSampleRate) + 4;
        lineL.assign (size, 0.0f);
        lineR.assign (size, 0.0f);
        writeIndex = 0;
        smoothedDelay = -1.0f;
    }

    // Delay in seconds; a tenth of repeat is the feedback and a tenth of
    // amount the wet level. Does nothing before the lines are sized.
    void process (float* left, float* right, int numSamples, float delaySeconds, float repeat, float amount) noexcept
    {
        if (lineL.empty())
            return;

        const auto size = (int32_t) lineL.size();
        const Glide glide = glideTo (delaySeconds);
        const float wet = 0.1f * amount;
        const float feedback = 0.1f * repeat;
        const float dry = 1.0f - wet;

        // The delay and the write position run in locals, which the line and
        // sample stores cannot alias. Once a smoothing step leaves the delay
        // where it was, it stands still for the rest of the block.
        float delay = smoothedDelay;
        int32_t index = writeIndex;
        int i = 0;
        for (; i < numSamples; ++i)
        {
            const float next = glide.next (delay);
            if (next == delay)
                break;
            delay = next;
            tapBoth (left[i], right[i], DelayTap (index, delay, size), index, feedback, dry, wet);
            if (++index == size)
                index = 0;
        }
        const int longest = std::min (maxStretch, (int) delay - 2);
        for (int count = 0; longest >= 4 && i < numSamples; i += count)
        {
            count = std::min (longest, numSamples - i);
            runStretch (left + i, right + i, count, delay, index, feedback, dry, wet);
        }
        for (; i < numSamples; ++i)
        {
            tapBoth (left[i], right[i], DelayTap (index, delay, size), index, feedback, dry, wet);
            if (++index == size)
                index = 0;
        }
        smoothedDelay = delay;
        writeIndex = index;
    }

    // numSamples of silence: the delay glides and the write position moves
    // on as they would have.
    void rest (int numSamples, float delaySeconds) noexcept
    {
        if (lineL.empty())
            return;
        const Glide glide = glideTo (delaySeconds);
        float delay = smoothedDelay;
        for (int i = 0; i < numSamples; ++i)
        {
            const float next = glide.next (delay);
            if (next == delay)
                break;
            delay = next;
        }
        smoothedDelay = delay;
        writeIndex = positionAfter (writeIndex, numSamples, lineL.size());
    }

    float peak() const noexcept { return std::max (peakOf (lineL), peakOf (lineR)); }

    void clear() noexcept
    {
        std::fill (lineL.begin(), lineL.end(), 0.0f);
        std::fill (lineR.begin(), lineR.end(), 0.0f);
    }

private:
    static constexpr int maxStretch = 64;

    // count samples (fewer than the delay less one) at a standing delay:
    // every read, then every write and output.
    void runStretch (float* left, float* right, int count, float delay, int32_t& index, float feedback, float dry,
                     float wet) noexcept
    {
        const auto size = (int32_t) lineL.size();
        float readL[maxStretch], readR[maxStretch];
        int k = 0;
        for (; k + 4 <= count; k += 4)
            readLanes (readL + k, readR + k, index + k, delay);
        for (; k < count; ++k)
        {
            const int32_t at = index + k >= size ? index + k - size : index + k;
            const DelayTap tap (at, delay, size);
            readL[k] = tap.read (lineL);
            readR[k] = tap.read (lineR);
        }

        float* l = lineL.data();
        float* r = lineR.data();
        for (k = 0; k < count; ++k)
        {
            l[index] = left[k] + feedback * readL[k];
            r[index] = right[k] + feedback * readR[k];
            left[k] = dry * left[k] + wet * readL[k];
            right[k] = dry * right[k] + wet * readR[k];
            if (++index == size)
                index = 0;
        }
    }

    // The taps of four samples from write position `from` (which may have
    // passed the line's end) in lanes, each lane DelayTap's operations.
    void readLanes (float* readL, float* readR, int32_t from, float delay) const noexcept
    {
        const auto size = (int32_t) lineL.size();
        QuadInts at = splatInts (from) + QuadInts { 0, 1, 2, 3 };
        at = at - (splatInts (size) & (at >= size));
        const DelayTapLanes taps (at, splat (delay), size);
        storeQuad (readL, taps.read (lineL));
        storeQuad (readR, taps.read (lineR));
    }

    // The delay's one-pole glide towards its target.
    struct Glide
    {
        float target;
        float smoothing;

        float next (float delay) const noexcept { return delay + (target - delay) * smoothing; }
    };

    // The glide for a block's delay setting; an unset delay starts at its target.
    Glide glideTo (float delaySeconds) noexcept
    {
        const auto rate = (float) sampleRate;
        const Glide glide { targetDelay (delaySeconds * rate, (int32_t) lineL.size()),
                            1.0f - std::exp (-1.0f / (0.05f * rate)) };
        if (smoothedDelay < 0.0f)
            smoothedDelay = glide.target;
        return glide;
    }

    static float targetDelay (float samples, int32_t size) noexcept
    {
        return samples < 1.0f ? 1.0f : std::fmin (samples, (float) (size - 2));
    }

    // Reads both lines at the tap, writes them at index and turns each
    // channel's sample into its output.
    void tapBoth (float& left, float& right, const DelayTap& at, int32_t index, float feedback, float dry,
                  float wet) noexcept
    {
        left = tap (lineL, left, at, index, feedback, dry, wet);
        right = tap (lineR, right, at, index, feedback, dry, wet);
    }

    // Reads one line, writes it and returns the channel's output sample.
    static float tap (std::vector<float>& line, float in, const DelayTap& at, int32_t index, float feedback, float dry,
                      float wet) noexcept
    {
        const float d = at.read (line);
        line[(size_t) index] = in + feedback * d;
        return dry * in + wet * d;
    }
};
} // namespace Dulo
