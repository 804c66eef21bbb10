#pragma once

#include "ChainSleep.h"
#include "Octet.h"
#include "Quad.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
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
                combs[c][j].setSize ((rate * (combTunings[j] + c * stereoSpread)) / 44100);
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
            for (auto& comb : combs[c])
                comb.clear();
            for (auto& allPass : allPasses[c])
                allPass.clear();
        }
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
            for (const auto& comb : combs[c])
                largest = std::max ({ largest, peakOf (comb.buffer), peakOf (comb.last) });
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

    // A circular delay line; resizing moves the position to the start.
    struct Line
    {
        std::vector<float> buffer;
        int index = 0;

        void setSize (int size)
        {
            if (size != (int) buffer.size())
            {
                buffer.assign ((size_t) size, 0.0f);
                index = 0;
            }
            clear();
        }

        void clear() noexcept { std::fill (buffer.begin(), buffer.end(), 0.0f); }

        int size() const noexcept { return (int) buffer.size(); }

        // Moves the position on by count samples, at most the line's size.
        void advance (int count) noexcept
        {
            index += count;
            if (index >= size())
                index -= size();
        }

        // count samples (up to four) from the position on, wrapping at the
        // line's end; lanes past count are 0.
        Quad read (int count) const noexcept
        {
            if (count == 4 && index + 4 <= size())
                return loadQuad (buffer.data() + index);
            Quad q {};
            for (int k = 0, i = index; k < count; ++k, i = next (i))
                q[k] = buffer[(size_t) i];
            return q;
        }

        // The first count lanes of q written from the position on, as read
        // takes them.
        void write (Quad q, int count) noexcept
        {
            if (count == 4 && index + 4 <= size())
                return storeQuad (buffer.data() + index, q);
            for (int k = 0, i = index; k < count; ++k, i = next (i))
                buffer[(size_t) i] = q[k];
        }

    private:
        int next (int i) const noexcept { return i + 1 == size() ? 0 : i + 1; }
    };

    struct Comb : Line
    {
        float last = 0.0f;

        void clear() noexcept
        {
            last = 0.0f;
            Line::clear();
        }
    };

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
                done += gliding ? runCombs<true> (combs[c], s, s.out[c], done, n - done)
                                : runCombs<false> (combs[c], s, s.out[c], done, n - done);

            for (auto& allPass : allPasses[c])
                for (int done = 0; done < n;)
                    done += runAllPass (allPass, s.out[c] + done, n - done);
        }
    }

    // One channel's combs, two lanes of four, from sample `from` of the
    // stretch until the first line wraps or count samples are done; their
    // outputs are summed in order into out. Damping and feedback are read
    // per sample only while they glide. Returns the samples done.
    template <bool gliding>
    static int runCombs (Comb (&bank)[numCombs], const Stretch& s, float* out, int from, int count) noexcept
    {
        int run = count;
        float* at[numCombs];
        for (int j = 0; j < numCombs; ++j)
        {
            at[j] = bank[j].buffer.data() + bank[j].index;
            run = std::min (run, bank[j].size() - bank[j].index);
        }

        Quad lastA { bank[0].last, bank[1].last, bank[2].last, bank[3].last };
        Quad lastB { bank[4].last, bank[5].last, bank[6].last, bank[7].last };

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

        for (int j = 0; j < 4; ++j)
        {
            bank[j].last = lastA[j];
            bank[j + 4].last = lastB[j];
        }
        for (auto& comb : bank)
            comb.advance (run);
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
            const auto& l = combs[0];
            const auto& r = combs[1];
            return Octet { l[first].last, l[first + 1].last, l[first + 2].last, l[first + 3].last,
                           r[first].last, r[first + 1].last, r[first + 2].last, r[first + 3].last };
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
            for (auto& bank : combs)
                for (auto& comb : bank)
                    comb.advance (plain);
            i += plain;

            if (i < n)
            {
                const int m = std::min (4, n - i);
                runBlock (s, i, m, WrappingLines { *this, m }, loop, last);
                for (auto& bank : combs)
                    for (auto& comb : bank)
                        comb.advance (m);
                i += m;
            }
        }

        for (int g = 0; g < 2; ++g)
        {
            for (int k = 0; k < 4; ++k)
            {
                combs[0][4 * g + k].last = last[g][k];
                combs[1][4 * g + k].last = last[g][4 + k];
            }
        }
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
                    combs[c][j] = r.combs[c][j].buffer.data() + r.combs[c][j].index;
            }
        }

        struct At
        {
            const PlainLines& lines;
            int d;

            Quad readComb (int c, int j) const noexcept { return loadQuad (lines.combs[c][j] + d); }
            void writeComb (int c, int j, Quad q) const noexcept { storeQuad (lines.combs[c][j] + d, q); }
        };

        At at (int d) const noexcept { return { *this, d }; }
    };

    // The lines of runBothCombs for count samples (up to four) from their
    // positions, wrapping at their ends.
    struct WrappingLines
    {
        Reverb& r;
        int count;

        Quad readComb (int c, int j) const noexcept { return r.combs[c][j].read (count); }
        void writeComb (int c, int j, Quad q) const noexcept { r.combs[c][j].write (q, count); }
    };

    // runCombQuads for both channels at once, over count samples (up to
    // four) from sample t of the stretch: each register holds four combs of
    // the left channel in its low half and the same four of the right in
    // its high half. The lanes past count are read as 0 and not written to
    // the lines (t is a multiple of four, so the sums' four lanes stay
    // within the stretch's arrays).
    template <typename Lines>
    static void runBlock (Stretch& s, int t, int count, const Lines& lines, const Feedback& loop, Octet (&last)[2]) noexcept
    {
        Octet v[numCombs];
        for (int j = 0; j < numCombs; ++j)
            v[j] = joinQuads (lines.readComb (0, j), lines.readComb (1, j));

        Octet sum {};
        for (int j = 0; j < numCombs; ++j)
            sum = sum + v[j];
        storeQuad (s.out[0] + t, lowHalf (sum));
        storeQuad (s.out[1] + t, highHalf (sum));

        for (int g = 0; g < 2; ++g)
        {
            Octet* quad = v + 4 * g;
            transposeHalves (quad[0], quad[1], quad[2], quad[3]);
            for (int k = 0; k < count; ++k)
            {
                // Every lane the input as one broadcast load (splatLanes
                // costs a shuffle more here).
                const float x = s.input[t + k];
                const Octet input { x, x, x, x, x, x, x, x };
                last[g] = undenormalise (quad[k] * loop.undamped + last[g] * loop.damp);
                quad[k] = undenormalise (input + last[g] * loop.gainBack);
            }
            transposeHalves (quad[0], quad[1], quad[2], quad[3]);
            for (int k = 0; k < 4; ++k)
            {
                lines.writeComb (0, 4 * g + k, lowHalf (quad[k]));
                lines.writeComb (1, 4 * g + k, highHalf (quad[k]));
            }
        }
    }

    // The samples before the first line of either channel ends.
    int room() const noexcept
    {
        int samples = chunk;
        for (int c = 0; c < numChannels; ++c)
        {
            for (const auto& comb : combs[c])
                samples = std::min (samples, comb.size() - comb.index);
        }
        return samples;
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
    Comb combs[numChannels][numCombs];
    Line allPasses[numChannels][numAllPasses];
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;
};
} // namespace Dulo
