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
// The Tavo chain's echo, on one channel (the chain's tone filters hand both
// sides the same signal). Its delay follows its target (held to [1, N - 2]
// samples) through a 50 ms one-pole smoother, so a delay change bends the
// repeats' pitch. The line is read with linear interpolation and written
// with its input plus feedback times that read; the output is dry * in +
// wet * read. Once the delay stands still the pass goes in stretches
// shorter than it, whose reads therefore see none of their writes: a
// stretch's reads first, four samples' taps in lanes, then its writes.
struct Echo
{
    std::vector<float> line;
    int32_t writeIndex = 0;
    float smoothedDelay = -1.0f; // in samples; -1 = not yet set
    double sampleRate = 44100.0;
    float smoothing = smoothingAt (sampleRate); // the glide's step per sample

    // A silent line of 2.2 s (plus 4 samples); the next block starts at its
    // target delay without a glide.
    void prepare (double newSampleRate)
    {
        sampleRate = newSampleRate;
        smoothing = smoothingAt (newSampleRate);
        const auto size = (size_t) (2.2 * newSampleRate) + 4;
        line.assign (size, 0.0f);
        writeIndex = 0;
        smoothedDelay = -1.0f;
    }

    // Delay in seconds; a tenth of repeat is the feedback and a tenth of
    // amount the wet level. Does nothing before the line is sized. Kept out
    // of line: inlined into the Tavo chain, it costs the tone filters' loop
    // its registers (their state then goes through the stack, some 6 % of
    // the whole plug-in's time).
    [[gnu::noinline]] void process (float* samples, int numSamples, float delaySeconds, float repeat, float amount) noexcept
    {
        if (line.empty())
            return;

        const auto size = (int32_t) line.size();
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
            samples[i] = tap (samples[i], DelayTap (index, delay, size), index, feedback, dry, wet);
            if (++index == size)
                index = 0;
        }
        const int longest = std::min (maxStretch, (int) delay - 2);
        for (int count = 0; longest >= 4 && i < numSamples; i += count)
        {
            count = std::min (longest, numSamples - i);
            runStretch (samples + i, count, delay, index, feedback, dry, wet);
        }
        for (; i < numSamples; ++i)
        {
            samples[i] = tap (samples[i], DelayTap (index, delay, size), index, feedback, dry, wet);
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
        if (line.empty())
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
        writeIndex = positionAfter (writeIndex, numSamples, line.size());
    }

    float peak() const noexcept { return peakOf (line); }

    void clear() noexcept { std::fill (line.begin(), line.end(), 0.0f); }

private:
    static constexpr int maxStretch = 64;

    // count samples (fewer than the delay less one) at a standing delay:
    // every read, then every write and output.
    void runStretch (float* samples, int count, float delay, int32_t& index, float feedback, float dry,
                     float wet) noexcept
    {
        const auto size = (int32_t) line.size();
        float read[maxStretch];
        int k = 0;
        for (; k + 4 <= count; k += 4)
            readLanes (read + k, index + k, delay);
        for (; k < count; ++k)
            read[k] = DelayTap (index + k >= size ? index + k - size : index + k, delay, size).read (line);

        const int first = std::min (count, size - index);
        writeStretch (line.data() + index, samples, read, first, feedback, dry, wet);
        writeStretch (line.data(), samples + first, read + first, count - first, feedback, dry, wet);
        index += count;
        if (index >= size)
            index -= size;
    }

    // count line writes from `to` on, each its sample plus feedback times
    // its read, and the samples' outputs.
    static void writeStretch (float* to, float* samples, const float* read, int count, float feedback, float dry,
                              float wet) noexcept
    {
        for (int k = 0; k < count; ++k)
        {
            to[k] = samples[k] + feedback * read[k];
            samples[k] = dry * samples[k] + wet * read[k];
        }
    }

    // The taps of four samples from write position `from` (which may have
    // passed the line's end) in lanes, each lane DelayTap's operations.
    // Where the four taps' first points follow each other and none of their
    // second points wraps (nearly always, the delay standing still), both
    // points come in one load each.
    void readLanes (float* read, int32_t from, float delay) const noexcept
    {
        const auto size = (int32_t) line.size();
        QuadInts at = splatInts (from) + QuadInts { 0, 1, 2, 3 };
        at = at - (splatInts (size) & (at >= size));
        const DelayTapLanes taps (at, splat (delay), size);
        const uint32_t first = taps.i0[0];
        if (taps.i0[1] == first + 1 && taps.i0[2] == first + 2 && taps.i0[3] == first + 3 && taps.i1[3] == first + 4)
        {
            const Quad a = loadQuad (line.data() + first);
            storeQuad (read, a + taps.frac * (loadQuad (line.data() + first + 1) - a));
        }
        else
            storeQuad (read, taps.read (line));
    }

    // The delay's one-pole glide towards its target.
    struct Glide
    {
        float target;
        float smoothing;

        float next (float delay) const noexcept { return delay + (target - delay) * smoothing; }
    };

    // The one-pole's coefficient for a 50 ms time constant.
    static float smoothingAt (double rate) noexcept
    {
        return 1.0f - std::exp (-1.0f / (0.05f * (float) rate));
    }

    // The glide for a block's delay setting; an unset delay starts at its target.
    Glide glideTo (float delaySeconds) noexcept
    {
        const Glide glide { targetDelay (delaySeconds * (float) sampleRate, (int32_t) line.size()), smoothing };
        if (smoothedDelay < 0.0f)
            smoothedDelay = glide.target;
        return glide;
    }

    static float targetDelay (float samples, int32_t size) noexcept
    {
        return samples < 1.0f ? 1.0f : std::fmin (samples, (float) (size - 2));
    }

    // Reads the line, writes it and returns the output sample.
    float tap (float in, const DelayTap& at, int32_t index, float feedback, float dry, float wet) noexcept
    {
        const float d = at.read (line);
        line[(size_t) index] = in + feedback * d;
        return dry * in + wet * d;
    }
};
} // namespace Dulo
