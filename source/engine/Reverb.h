#pragma once

#include "ChainSleep.h"
#include "Octet.h"
#include "Quad.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace Dulo
{
// A stereo reverb computing exactly what juce::Reverb computes on Intel
// machines, on every machine: per channel
// eight parallel feedback combs with a one-pole damper in the loop (the
// right channel's lines 23 samples longer), summed in order, then four
// series all-passes; gains, damping and feedback glide over 10 ms. It runs a
// stage at a time over up to 256 samples: a channel's combs as two 4-wide
// lanes over stretches where no line wraps, then each all-pass over the
// stretch; the smoothed values are only stepped while they move. In the
// AVX2 build, while damping and feedback stand still, both channels' combs
// run side by side in two eight-lane registers (their two feedback loops
// at once), four samples at a time, a block where a line ends read and
// written wrapping.
class Reverb
{
public:
    using Parameters = juce::Reverb::Parameters;

    Reverb()
    {
        setParameters (Parameters());
        setSampleRate (44100.0);
    }

    const Parameters& getParameters() const noexcept { return parameters; }

    void setParameters (const Parameters& newParams) noexcept
    {
        const float wet = newParams.wetLevel * 3.0f;
        dryGain.setTargetValue (newParams.dryLevel * 2.0f);
        wetGain1.setTargetValue (0.5f * wet * (1.0f + newParams.width));
        wetGain2.setTargetValue (0.5f * wet * (1.0f - newParams.width));

        const bool frozen = isFrozen (newParams.freezeMode);
        gain = frozen ? 0.0f : 0.015f;
        parameters = newParams;
        damping.setTargetValue (frozen ? 0.0f : parameters.damping * 0.4f);
        feedback.setTargetValue (frozen ? 1.0f : parameters.roomSize * 0.28f + 0.7f);
    }

    // Sizes the lines for the rate (tunings given at 44.1 kHz) and clears
    // them; allocates.
    void setSampleRate (double sampleRate)
    {
        static constexpr int combTunings[numCombs] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
        static constexpr int allPassTunings[numAllPasses] = { 556, 441, 341, 225 };
        constexpr int stereoSpread = 23;
        const auto rate = (int) sampleRate;

        for (int c = 0; c < numChannels; ++c)
        {
            for (int j = 0; j < numCombs; ++j)
            {
                const int k = combOf (c, j);
                combSize[k] = (rate * (combTunings[j] + c * stereoSpread)) / 44100;
                sizeLine (combLines[c][j], combAt[k], combSize[k]);
            }
            for (int j = 0; j < numAllPasses; ++j)
                allPasses[c][j].setSize ((rate * (allPassTunings[j] + c * stereoSpread)) / 44100);
        }

        for (auto* value : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
            value->reset (sampleRate, 0.01);
    }

    void reset() noexcept
    {
        for (int c = 0; c < numChannels; ++c)
        {
            for (auto& line : combLines[c])
                std::fill (line.begin(), line.end(), 0.0f);
            for (auto& allPass : allPasses[c])
                allPass.clear();
        }
        std::fill (std::begin (combLast), std::end (combLast), 0.0f);
    }

    // numSamples of silence: the gains, damping and feedback glide on as
    // they would have. (Where every line is silent, a line's position
    // makes no difference.)
    void rest (int numSamples) noexcept
    {
        for (auto* value : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
            for (int i = 0; i < numSamples && value->isSmoothing(); ++i)
                value->getNextValue();
    }

    float peak() const noexcept
    {
        float largest = 0.0f;
        for (int c = 0; c < numChannels; ++c)
        {
            for (const auto& line : combLines[c])
                largest = std::max (largest, peakOf (line));
            largest = std::max (largest, peakOf (combLast + combOf (c, 0), numCombs));
            for (const auto& allPass : allPasses[c])
                largest = std::max (largest, peakOf (allPass.buffer));
        }
        return largest;
    }

    // Built for AVX2 beside the baseline (TargetClones.h).
    void processStereo (float* left, float* right, int numSamples) noexcept;

private:
    static constexpr int numCombs = 8;
    static constexpr int numAllPasses = 4;
    static constexpr int numChannels = 2;
    static constexpr int chunk = 256;

    // One stage's working arrays for up to `chunk` samples. damp and
    // feedback hold a value per sample while either glides, else their
    // standing values at [0] alone; dry, wet1 and wet2 are filled only while
    // one of them glides.
    struct Stretch
    {
        float input[chunk];
        float damp[chunk];
        float feedback[chunk];
        float out[numChannels][chunk];
        float dry[chunk];
        float wet1[chunk];
        float wet2[chunk];
    };

    // A circular line sized and cleared; resizing moves its position to the start.
    static void sizeLine (std::vector<float>& buffer, int& index, int size)
    {
        if (size != (int) buffer.size())
        {
            buffer.assign ((size_t) size, 0.0f);
            index = 0;
        }
        std::fill (buffer.begin(), buffer.end(), 0.0f);
    }

    // An all-pass's circular delay line.
    struct Line
    {
        std::vector<float> buffer;
        int index = 0;

        void setSize (int size) { sizeLine (buffer, index, size); }

        void clear() noexcept { std::fill (buffer.begin(), buffer.end(), 0.0f); }

        int size() const noexcept { return (int) buffer.size(); }

        // Moves the position on by count samples, at most the line's size.
        void advance (int count) noexcept
        {
            index += count;
            if (index >= size())
                index -= size();
        }
    };

    static constexpr int combOf (int c, int j) noexcept { return c * numCombs + j; }

    static bool isFrozen (float freezeMode) noexcept { return freezeMode >= 0.5f; }

    // (x + 0.1) - 0.1, which flushes denormals, as juce::Reverb does on
    // Intel machines; done everywhere, so the reverb sounds the same on all.
    template <typename T>
    static T undenormalise (T x) noexcept
    {
        x += 0.1f;
        x -= 0.1f;
        return x;
    }

    // The next n values of a smoothed value; a value at its target is not stepped.
    static void fill (juce::SmoothedValue<float>& value, float* out, int n) noexcept
    {
        if (! value.isSmoothing())
        {
            std::fill (out, out + n, value.getTargetValue());
            return;
        }
        for (int i = 0; i < n; ++i)
            out[i] = value.getNextValue();
    }

    // A value standing at its target, read as an array of it.
    struct Held
    {
        float value;

        float operator[] (int) const noexcept { return value; }
    };

    // The stretch's outputs mixed into the channels: each side its wet1
    // times its own reverb plus wet2 times the other's plus dry times itself.
    template <typename Gains>
    static void mix (float* l, float* r, const Stretch& s, int n, const Gains& dry, const Gains& wet1,
                     const Gains& wet2) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const float outL = s.out[0][i];
            const float outR = s.out[1][i];
            l[i] = outL * wet1[i] + outR * wet2[i] + l[i] * dry[i];
            r[i] = outR * wet1[i] + outL * wet2[i] + r[i] * dry[i];
        }
    }

    // The gains over the stretch, per sample only while one of them glides.
    void mixInto (float* l, float* r, Stretch& s, int n) noexcept
    {
        if (! (dryGain.isSmoothing() || wetGain1.isSmoothing() || wetGain2.isSmoothing()))
            return mix (l, r, s, n, Held { dryGain.getTargetValue() }, Held { wetGain1.getTargetValue() },
                        Held { wetGain2.getTargetValue() });
        fill (dryGain, s.dry, n);
        fill (wetGain1, s.wet1, n);
        fill (wetGain2, s.wet2, n);
        mix (l, r, s, n, s.dry, s.wet1, s.wet2);
    }

    // bothChannels: the combs side by side (avx2ClonesRun()) where they may.
    void runCombsAndAllPasses (Stretch& s, int n, bool bothChannels) noexcept
    {
        const bool gliding = damping.isSmoothing() || feedback.isSmoothing();
        fill (damping, s.damp, gliding ? n : 1);
        fill (feedback, s.feedback, gliding ? n : 1);
        const bool sideBySide = bothChannels && ! gliding;
        if (sideBySide)
            runBothCombs (s, n);
        for (int c = 0; c < 2; ++c)
        {
            for (int done = 0; done < n && ! sideBySide;)
                done += gliding ? runCombs<true> (c, s, done, n - done) : runCombs<false> (c, s, done, n - done);

            for (auto& allPass : allPasses[c])
                for (int done = 0; done < n;)
                    done += runAllPass (allPass, s.out[c] + done, n - done);
        }
    }

    // Channel c's combs, two lanes of four, from sample `from` of the
    // stretch until the first line wraps or count samples are done; their
    // outputs are summed in order into the channel's out. Damping and
    // feedback are read per sample only while they glide. Returns the
    // samples done.
    template <bool gliding>
    int runCombs (int c, Stretch& s, int from, int count) noexcept
    {
        float* const out = s.out[c];
        int run = count;
        float* at[numCombs];
        for (int j = 0; j < numCombs; ++j)
        {
            const int k = combOf (c, j);
            at[j] = combLines[c][j].data() + combAt[k];
            run = std::min (run, combSize[k] - combAt[k]);
        }

        Quad lastA = loadQuad (combLast + combOf (c, 0));
        Quad lastB = loadQuad (combLast + combOf (c, 4));

        const int first = gliding ? from : 0;
        Quad damp = splat (s.damp[first]);
        Quad undamped = splat (1.0f - s.damp[first]);
        Quad gainBack = splat (s.feedback[first]);

        int i = 0;
        if constexpr (! gliding)
            i = runCombQuads (at, lastA, lastB, damp, undamped, gainBack, s.input + from, out + from, run);

        for (; i < run; ++i)
        {
            const int t = from + i;
            if constexpr (gliding)
            {
                damp = splat (s.damp[t]);
                undamped = splat (1.0f - s.damp[t]);
                gainBack = splat (s.feedback[t]);
            }

            float o[numCombs];
            for (int j = 0; j < numCombs; ++j)
                o[j] = at[j][i];

            float sum = 0.0f;
            for (int j = 0; j < numCombs; ++j)
                sum += o[j];
            out[t] = sum;

            const Quad input = splat (s.input[t]);
            lastA = undenormalise (loadQuad (o) * undamped + lastA * damp);
            lastB = undenormalise (loadQuad (o + 4) * undamped + lastB * damp);
            const Quad wA = undenormalise (input + lastA * gainBack);
            const Quad wB = undenormalise (input + lastB * gainBack);
            for (int j = 0; j < 4; ++j)
            {
                at[j][i] = wA[j];
                at[j + 4][i] = wB[j];
            }
        }

        storeQuad (combLast + combOf (c, 0), lastA);
        storeQuad (combLast + combOf (c, 4), lastB);
        advanceCombs (c, c + 1, run);
        return run;
    }

    // The combs of runCombs four samples at a time while damping and
    // feedback stand still: each comb's four line values are read as one
    // vector, summed across the combs in order, turned into one vector per
    // sample, stepped, turned back and stored. Returns the samples done, a
    // multiple of four.
    static int runCombQuads (float* const* at, Quad& lastA, Quad& lastB, Quad damp, Quad undamped, Quad gainBack,
                             const float* input, float* out, int run) noexcept
    {
        const int quads = run & ~3;
        for (int i = 0; i < quads; i += 4)
        {
            Quad v[numCombs];
            for (int j = 0; j < numCombs; ++j)
                v[j] = loadQuad (at[j] + i);

            Quad sum {};
            for (int j = 0; j < numCombs; ++j)
                sum = sum + v[j];
            storeQuad (out + i, sum);

            for (int g = 0; g < 2; ++g)
            {
                Quad* quad = v + 4 * g;
                transpose (quad[0], quad[1], quad[2], quad[3]);
                Quad last = g == 0 ? lastA : lastB;
                for (int k = 0; k < 4; ++k)
                {
                    last = undenormalise (quad[k] * undamped + last * damp);
                    quad[k] = undenormalise (splat (input[i + k]) + last * gainBack);
                }
                (g == 0 ? lastA : lastB) = last;
                transpose (quad[0], quad[1], quad[2], quad[3]);
                for (int k = 0; k < 4; ++k)
                    storeQuad (at[4 * g + k] + i, quad[k]);
            }
        }
        return quads;
    }

    // Both channels' combs over the stretch while damping and feedback stand
    // still, side by side four samples at a time (runBlock): on plain loads
    // and stores while no line ends inside a block; the block where one does,
    // and the stretch's last few samples, read and write each line wrapping.
    void runBothCombs (Stretch& s, int n) noexcept
    {
        const auto lasts = [this] (int first) {
            return joinQuads (loadQuad (combLast + combOf (0, first)), loadQuad (combLast + combOf (1, first)));
        };
        Octet last[2] = { lasts (0), lasts (4) };
        const Feedback loop { splatLanes<Octet> (s.damp[0]), splatLanes<Octet> (1.0f - s.damp[0]),
                              splatLanes<Octet> (s.feedback[0]) };

        for (int i = 0; i < n;)
        {
            const int plain = std::min (n - i, room()) & ~3;
            const PlainLines lines (*this);
            for (int d = 0; d < plain; d += 4)
                runBlock (s, i + d, 4, lines.at (d), loop, last);
            advanceCombs (0, numChannels, plain);
            i += plain;

            if (i < n)
            {
                const int m = std::min (4, n - i);
                runBlock (s, i, m, WrappingLines { *this, m }, loop, last);
                advanceCombs (0, numChannels, m);
                i += m;
            }
        }

        for (int g = 0; g < 2; ++g)
        {
            storeQuad (combLast + combOf (0, 4 * g), lowHalf (last[g]));
            storeQuad (combLast + combOf (1, 4 * g), highHalf (last[g]));
        }
    }

    // An Octet's halves stored apart; the high half is copied from the
    // register's bytes, which AVX2 does in one extract to memory (a Quad
    // shuffled out of it costs a permute more).
    static void storeHalves (float* low, float* high, const Octet& q) noexcept
    {
        storeQuad (low, lowHalf (q));
        std::memcpy (high, reinterpret_cast<const float*> (&q) + 4, sizeof (Quad));
    }

    // The combs' damping and feedback in every lane.
    struct Feedback
    {
        Octet damp, undamped, gainBack;
    };

    // The lines of runBothCombs from their positions on, as pointers, for
    // blocks inside them: at (d) reads and writes d samples on.
    struct PlainLines
    {
        float* combs[numChannels][numCombs];

        explicit PlainLines (Reverb& r) noexcept
        {
            for (int c = 0; c < numChannels; ++c)
            {
                for (int j = 0; j < numCombs; ++j)
                    combs[c][j] = r.combLines[c][j].data() + r.combAt[combOf (c, j)];
            }
        }

        struct At
        {
            const PlainLines& lines;
            int d;

            Quad readComb (int c, int j) const noexcept { return loadQuad (lines.combs[c][j] + d); }
            void writeCombs (int j, const Octet& q) const noexcept
            {
                storeHalves (lines.combs[0][j] + d, lines.combs[1][j] + d, q);
            }
        };

        At at (int d) const noexcept { return { *this, d }; }
    };

    // The lines of runBothCombs for count samples (up to four) from their
    // positions, wrapping at their ends; lanes read past count are 0.
    struct WrappingLines
    {
        Reverb& r;
        int count;

        Quad readComb (int c, int j) const noexcept
        {
            const float* line = r.combLines[c][j].data();
            const int at = r.combAt[combOf (c, j)];
            if (count == 4 && at + 4 <= r.combSize[combOf (c, j)])
                return loadQuad (line + at);
            Quad q {};
            for (int k = 0, i = at; k < count; ++k, i = next (c, j, i))
                q[k] = line[i];
            return q;
        }

        void writeComb (int c, int j, Quad q) const noexcept
        {
            float* line = r.combLines[c][j].data();
            const int at = r.combAt[combOf (c, j)];
            if (count == 4 && at + 4 <= r.combSize[combOf (c, j)])
                return storeQuad (line + at, q);
            for (int k = 0, i = at; k < count; ++k, i = next (c, j, i))
                line[i] = q[k];
        }

        void writeCombs (int j, Octet q) const noexcept
        {
            writeComb (0, j, lowHalf (q));
            writeComb (1, j, highHalf (q));
        }

        int next (int c, int j, int i) const noexcept { return i + 1 == r.combSize[combOf (c, j)] ? 0 : i + 1; }
    };

    // runCombQuads for both channels at once, over count samples (up to
    // four) from sample t of the stretch: each register holds four combs of
    // the left channel in its low half and the same four of the right in
    // its high half. The lanes past count are read as 0 and not written to
    // the lines (t is a multiple of four, so the sums' four lanes stay
    // within the stretch's arrays). The sum starts at the first comb, not at
    // 0 + it: no line holds -0 ((x + 0.1) - 0.1 never is). The dampers step
    // through the block first, then the lines' new values are made from
    // them: the dampers' loop bounds the block, and its additions then come
    // first in line rather than queued behind the new values'.
    template <typename Lines>
    static void runBlock (Stretch& s, int t, int count, const Lines& lines, const Feedback& loop, Octet (&last)[2]) noexcept
    {
        Octet v[numCombs];
        for (int j = 0; j < numCombs; ++j)
            v[j] = joinQuads (lines.readComb (0, j), lines.readComb (1, j));

        Octet sum = v[0];
        for (int j = 1; j < numCombs; ++j)
            sum = sum + v[j];
        storeHalves (s.out[0] + t, s.out[1] + t, sum);

        transposeHalves (v[0], v[1], v[2], v[3]);
        transposeHalves (v[4], v[5], v[6], v[7]);
        for (int k = 0; k < count; ++k)
        {
            for (int g = 0; g < 2; ++g)
            {
                last[g] = undenormalise (v[4 * g + k] * loop.undamped + last[g] * loop.damp);
                v[4 * g + k] = last[g];
            }
        }
        for (int k = 0; k < count; ++k)
        {
            // Every lane the input as one broadcast load (splatLanes costs a
            // shuffle more here).
            const float x = s.input[t + k];
            const Octet input { x, x, x, x, x, x, x, x };
            for (int g = 0; g < 2; ++g)
                v[4 * g + k] = undenormalise (input + v[4 * g + k] * loop.gainBack);
        }
        transposeHalves (v[0], v[1], v[2], v[3]);
        transposeHalves (v[4], v[5], v[6], v[7]);
        for (int j = 0; j < numCombs; ++j)
            lines.writeCombs (j, v[j]);
    }

    // A channel's combs' positions or sizes, as the lanes of one register.
    using CombLanes = OctetInts;
    static_assert (sizeof (CombLanes) == numCombs * sizeof (int32_t));

    static CombLanes combLanes (const int32_t* values, int c) noexcept
    {
        CombLanes lanes;
        std::memcpy (&lanes, values + combOf (c, 0), sizeof lanes);
        return lanes;
    }

    template <typename Ints>
    static Ints fewer (Ints a, Ints b) noexcept
    {
        const Ints less = a < b;
        return (a & less) | (b & ~less);
    }

    // The samples before the first line of either channel ends.
    int room() const noexcept
    {
        const CombLanes left = fewer (combLanes (combSize, 0) - combLanes (combAt, 0),
                                      combLanes (combSize, 1) - combLanes (combAt, 1));
        const QuadInts least = fewer (lowQuad (left), highQuad (left));
        int samples = chunk;
        for (int k = 0; k < 4; ++k)
            samples = std::min (samples, (int) least[k]);
        return samples;
    }

    // Moves the positions of the combs of channels from..to - 1 on by count
    // samples, at most any of their lines' sizes.
    void advanceCombs (int from, int to, int count) noexcept
    {
        for (int c = from; c < to; ++c)
        {
            const CombLanes size = combLanes (combSize, c);
            const CombLanes moved = combLanes (combAt, c) + count;
            const CombLanes at = moved - (size & (moved >= size));
            std::memcpy (combAt + combOf (c, 0), &at, sizeof at);
        }
    }

    // One all-pass (gain 0.5) in place over x until its line wraps or count
    // samples are done; returns the samples done.
    static int runAllPass (Line& line, float* x, int count) noexcept
    {
        const int run = std::min (count, line.size() - line.index);
        float* at = line.buffer.data() + line.index;
        for (int i = 0; i < run; ++i)
        {
            const float input = x[i];
            const float buffered = at[i];
            at[i] = undenormalise (input + buffered * 0.5f);
            x[i] = buffered - input;
        }
        line.advance (run);
        return run;
    }

    Parameters parameters;
    float gain = 0.015f;
    // Every comb of both channels: comb j of channel c's line at [c][j]; its
    // position, its line's size and its damper's last value at combOf (c,
    // j), side by side, so that a stretch's bookkeeping goes in lanes.
    std::vector<float> combLines[numChannels][numCombs];
    int32_t combAt[numChannels * numCombs] {};
    int32_t combSize[numChannels * numCombs] {};
    float combLast[numChannels * numCombs] {};
    Line allPasses[numChannels][numAllPasses];
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;
};
} // namespace Dulo
