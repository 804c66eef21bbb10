#include "TavoVoice.h"

#include "Glide.h"
#include "Octet.h"
#include "Phase.h"
#include "Pitch.h"
#include "TargetClones.h"
#include "WaveBank.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace Dulo
{
namespace
{
constexpr float detuneCoef[8] = { 0.0f, 0.02f, 0.03f, 0.04f, -0.04f, -0.03f, -0.02f, -0.01f };

// Movement LFO of oscillators 1 to 6; oscillators 0 and 7 have none.
constexpr int movementLfoOf[8] = { -1, 1, 2, 3, 0, 4, 5, -1 };

constexpr float oscillatorScale = 0.16f;
constexpr float noiseDamping = 0.030395135f;
constexpr float formantHz[3] = { 75.13222f, 1586.2007f, 3172.4014f };
constexpr float formantDamping = 0.02819363f;
constexpr float formantGain = 22.0f;
constexpr float gainSlewSeconds = 0.003f;
constexpr float vibratoFadeSeconds = 0.15f;

// Whether the movement LFOs scaled by `depth` move any oscillator: when the
// depth or every amplitude is zero, each movement is +0 or -0, which adds
// nothing to the width, and no sine need be worked out.
bool moving (const std::array<SineSignal, 6>& lfos, float depth) noexcept
{
    return depth != 0.0f && std::any_of (lfos.begin(), lfos.end(), [] (const SineSignal& lfo) { return lfo.amplitude != 0.0f; });
}

// The two noise band-passes in series of two voices (each pair one tuning)
// as lanes of a register, the second filters a sample behind: lanes 0 and
// 1 run the second filters of voices 0 and 1, lanes 2 and 3 their first
// filters (one voice alone fills both voices' lanes alike), so one shuffle
// builds the next input from the first filters' last bands and the noise
// sample, which both voices read. Each step filters noise sample n in the
// first filters and their normalised bands of sample n - 1 in the second,
// with svfStep's operations in its folded form (coefficients doubled,
// outputs doubled, k halved: the same states and bands bit for bit, the
// integrators' recursions one multiplication shorter). The first filters
// take the first sample alone, the second the last. Two voices' recursions
// in one register share its latency, which bounds the stretch.
struct SerialBandPasses
{
    Quad twoA1 {}, twoA2 {}, twoA3 {}, halfK {}, ic1 {}, ic2 {}, x {}, twiceBand {}, twiceLow {}, band {};

    // Runs each voice's first filter on the first sample and loads the
    // lanes.
    void begin (TavoVoice& v0, TavoVoice& v1, float firstNoise) noexcept
    {
        v0.noiseFilter1.process (firstNoise);
        if (&v1 != &v0)
            v1.noiseFilter1.process (firstNoise);
        const Svf &f0 = v0.noiseFilter1, &f1 = v1.noiseFilter1, &s0 = v0.noiseFilter2, &s1 = v1.noiseFilter2;
        band = Quad { 0.0f, 0.0f, f0.normalisedBand(), f1.normalisedBand() };
        twoA1 = 2.0f * Quad { f0.a1, f1.a1, f0.a1, f1.a1 };
        twoA2 = 2.0f * Quad { f0.a2, f1.a2, f0.a2, f1.a2 };
        twoA3 = 2.0f * Quad { f0.a3, f1.a3, f0.a3, f1.a3 };
        halfK = 0.5f * Quad { f0.k, f1.k, f0.k, f1.k };
        ic1 = Quad { s0.ic1eq, s1.ic1eq, f0.ic1eq, f1.ic1eq };
        ic2 = Quad { s0.ic2eq, s1.ic2eq, f0.ic2eq, f1.ic2eq };
    }

    // Takes noise sample n; returns the second filters' bands of sample
    // n - 1 in lanes 0 and 1.
    Quad step (float noise) noexcept
    {
        x = highPairUp (band, Quad { noise });
        const auto out = svfStep<true> (twoA1, twoA2, twoA3, ic1, ic2, x);
        twiceBand = out.band;
        twiceLow = out.low;
        band = halfK * twiceBand;
        return band;
    }

    // Stores the lanes back after `steps` steps and returns the second
    // filters' bands of the last sample.
    FloatPair finish (TavoVoice& v0, TavoVoice& v1, int steps) noexcept
    {
        store (v0, 0, steps);
        if (&v1 != &v0)
            store (v1, 1, steps);
        return FloatPair { v0.noiseFilter2.normalisedBand(), v1.noiseFilter2.normalisedBand() };
    }

private:
    void store (TavoVoice& v, int lane, int steps) const noexcept
    {
        if (steps > 0)
        {
            const Quad bp = 0.5f * twiceBand, lp = 0.5f * twiceLow;
            v.noiseFilter1.resume (ic1[lane + 2], ic2[lane + 2], x[lane + 2], bp[lane + 2], lp[lane + 2]);
            v.noiseFilter2.resume (ic1[lane], ic2[lane], x[lane], bp[lane], lp[lane]);
        }
        v.noiseFilter2.process (band[lane + 2]);
    }
};

// The three formant band-passes as lanes 0 to 2 of a register (lane 3
// idle, its coefficients and states zero), in svfStep's folded form as
// SvfFolded runs one: each sample the same operations per lane as the three
// filters run one by one, and the three normalised bands summed in their
// order.
struct FormantLanes
{
    Quad twoA1, twoA2, twoA3, halfK, ic1, ic2, twiceBand {}, twiceLow {};
    float in = 0.0f;

    FormantLanes (const Svf& f1, const Svf& f2, const Svf& f3) noexcept
        : twoA1 { 2.0f * f1.a1, 2.0f * f2.a1, 2.0f * f3.a1, 0.0f },
          twoA2 { 2.0f * f1.a2, 2.0f * f2.a2, 2.0f * f3.a2, 0.0f },
          twoA3 { 2.0f * f1.a3, 2.0f * f2.a3, 2.0f * f3.a3, 0.0f },
          halfK { 0.5f * f1.k, 0.5f * f2.k, 0.5f * f3.k, 0.0f },
          ic1 { f1.ic1eq, f2.ic1eq, f3.ic1eq, 0.0f },
          ic2 { f1.ic2eq, f2.ic2eq, f3.ic2eq, 0.0f }
    {
    }

    // The bands' sum for input x.
    float process (float x) noexcept
    {
        in = x;
        const auto twice = svfStep<true> (twoA1, twoA2, twoA3, ic1, ic2, splat (x));
        twiceBand = twice.band;
        twiceLow = twice.low;
        const Quad band = halfK * twiceBand;
        return band[0] + band[1] + band[2];
    }

    // Hands lane `lane`'s states and last outputs back to its filter.
    void store (Svf& f, int lane) const noexcept
    {
        f.resume (ic1[lane], ic2[lane], in, 0.5f * twiceBand[lane], 0.5f * twiceLow[lane]);
    }
};

// The eight oscillators' phases and increments held in registers across a
// stretch, in table samples (scaling by the power of two 2048 is exact, so
// the steps and wraps round as in cycles). Each sample the phases split
// into table index and fraction and step on together, and the level is
// interpolated across the lanes (when crossfaded, both levels of the level
// pair, each lane's four samples in one load, and blended): in two
// registers of four lanes, or where AVX2 runs in one of eight, with the
// same operations per lane. A phase wraps where its step less a cycle is
// not negative: that difference's sign bit chooses, with no comparison (a
// step is below two cycles, so the difference is exact, and +0 at a whole
// cycle).
struct OscillatorQuads
{
    Quad phase[2], increment[2];

    OscillatorQuads (const float* phases, const float* increments) noexcept
    {
        for (int h = 0; h < 2; ++h)
        {
            phase[h] = cycle * loadQuad (phases + 4 * h);
            increment[h] = cycle * loadQuad (increments + 4 * h);
        }
    }

    template <bool crossfaded>
    void step (const float* level, const float* levelPair, float fade, float (&lanes)[8]) noexcept
    {
        for (int h = 0; h < 2; ++h)
        {
            const Quad x = phase[h];
            const QuadInts index = truncateToInts (x);
            const Quad frac = x - toFloats (index);

            const Quad stepped = x + increment[h];
            const Quad wrapped = stepped - cycle;
            phase[h] = (QuadInts) wrapped < 0 ? stepped : wrapped;

            alignas (16) uint32_t offsets[4];
            storeLanes (index, offsets);
            if constexpr (crossfaded)
                storeQuad (lanes + 4 * h, WaveBank::crossfadeLanes (levelPair, offsets, frac, fade));
            else
                storeQuad (lanes + 4 * h, WaveBank::interpolateLanes (level, offsets, frac));
        }
    }

    void store (float* phases) const noexcept
    {
        for (int h = 0; h < 2; ++h)
            storeQuad (phases + 4 * h, phase[h] * (1.0f / cycle));
    }

    // Four samples' lanes, each summed in order from zero and scaled:
    // transposed half by half so that each register holds one lane of the
    // four samples.
    static void sumSamples (const float (*lanes)[8], float* samples) noexcept
    {
        Quad sum {};
        for (int h = 0; h < 2; ++h)
        {
            Quad r0 = loadQuad (lanes[0] + 4 * h), r1 = loadQuad (lanes[1] + 4 * h), r2 = loadQuad (lanes[2] + 4 * h),
                 r3 = loadQuad (lanes[3] + 4 * h);
            transpose (r0, r1, r2, r3);
            sum = sum + r0;
            sum = sum + r1;
            sum = sum + r2;
            sum = sum + r3;
        }
        storeQuad (samples, oscillatorScale * sum);
    }

    static constexpr int width = 4;
    static constexpr float cycle = (float) WaveBank::cycleLength;
};

struct OscillatorOctet
{
    Octet phase, increment;

    OscillatorOctet (const float* phases, const float* increments) noexcept
    {
        loadOctet (phase, phases);
        loadOctet (increment, increments);
        phase = cycle * phase;
        increment = cycle * increment;
    }

    template <bool crossfaded>
    void step (const float* level, const float* levelPair, float fade, float (&lanes)[8]) noexcept
    {
        const Octet x = phase;
        alignas (32) uint32_t offsets[8];
        Octet frac;
        splitLanes (x, offsets, frac);

        const Octet stepped = x + increment;
        const Octet wrapped = stepped - cycle;
        phase = (OctetInts) wrapped < 0 ? stepped : wrapped;

        Octet s;
        if constexpr (crossfaded)
            WaveBank::crossfadeLanes (levelPair, offsets, frac, fade, s);
        else
            WaveBank::interpolateLanes (level, offsets, frac, s);
        storeOctet (lanes, s);
    }

    void store (float* phases) const noexcept { storeOctet (phases, phase * (1.0f / cycle)); }

    // Eight samples' lanes as OscillatorQuads sums four: the eight
    // registers transposed whole, each then one lane of the eight samples.
    static void sumSamples (const float (*lanes)[8], float* samples) noexcept
    {
        Octet r0, r1, r2, r3, r4, r5, r6, r7;
        loadOctet (r0, lanes[0]);
        loadOctet (r1, lanes[1]);
        loadOctet (r2, lanes[2]);
        loadOctet (r3, lanes[3]);
        loadOctet (r4, lanes[4]);
        loadOctet (r5, lanes[5]);
        loadOctet (r6, lanes[6]);
        loadOctet (r7, lanes[7]);
        transpose (r0, r1, r2, r3, r4, r5, r6, r7);
        const Octet sum = Octet {} + r0 + r1 + r2 + r3 + r4 + r5 + r6 + r7;
        storeOctet (samples, oscillatorScale * sum);
    }

    static constexpr int width = 8;
    static constexpr float cycle = (float) WaveBank::cycleLength;
};
} // namespace

// What every voice ticking on sample i reads alike, worked out by the
// first that reads it and kept for the others: the movement LFOs' lanes
// scaled by the detune depth (zeros when they move nothing), and the
// vibrato's value.
struct TavoVoice::SharedTick
{
    const TavoState& state;
    int i;
    bool movesKnown = false;
    bool vibratoKnown = false;
    using Moves = Quad[2];
    Moves moves {};
    float vibrato = 0.0f;

    const Moves& movement() noexcept
    {
        if (! movesKnown)
        {
            const float depth = 0.1f * state.detuneAmt;
            const auto lane = [&] (int j) noexcept {
                const int lfo = movementLfoOf[j];
                return lfo < 0 ? 0.0f : depth * state.movementLfo[(size_t) lfo].at (i);
            };
            if (moving (state.movementLfo, depth))
            {
                moves[0] = Quad { lane (0), lane (1), lane (2), lane (3) };
                moves[1] = Quad { lane (4), lane (5), lane (6), lane (7) };
            }
            movesKnown = true;
        }
        return moves;
    }

    // The vibrato scaled as scaledValue scales it, read at most once.
    float scaledVibrato (float scale) noexcept
    {
        return scaledValue (state.vibrato, scale, [this]() noexcept {
            if (! vibratoKnown)
            {
                vibrato = state.vibrato.at (i);
                vibratoKnown = true;
            }
            return vibrato;
        });
    }
};

void TavoVoice::start (int newNote, float velocity, const TavoState& state, float glideFrom, bool legato) noexcept
{
    const float sr = (float) state.sampleRate;
    note = newNote;
    targetPitch = notePitch (newNote);
    pitch = glideStart (targetPitch, glideFrom, state.portamento);
    active = 1;
    gate = 1;
    controlCounter = 0;
    if (legato)
        return;

    const float depth = 0.1f * state.velocityDepth;
    targetGain = depth * velocity + (1.0f - depth);

    env.attackStep = attackStepFor (envTime (state.attack), sr);
    env.decayCoef = coefFor (0.5f * envTime (state.decay) + 0.06f, sr);
    env.releaseCoef = coefFor (std::max (0.35f * envTime (state.release), 0.003f), sr);
    env.sustainLevel = sustainLevelFor (state.sustain);

    if (env.level > 0.0f)
    {
        gainStep = (targetGain - gain) / (gainSlewSeconds * sr);
    }
    else
    {
        gain = targetGain;
        gainStep = 0.0f;
        env.level = 0.0f;
        for (auto& phase : phases)
            phase = rng.nextFloat();
        for (auto* filter : { &noiseFilter1, &noiseFilter2, &formantFilter1, &formantFilter2, &formantFilter3 })
            filter->reset();
    }

    vibCountdown = (int32_t) (state.vibDelay * 0.1f * sr);
    vibFade = 0.0f;
    env.stage = Envelope::attack;
}

DULO_AVX2_CLONES void TavoVoice::render (float* out, int start, int count, const TavoState& state) noexcept
{
    TavoVoice* const self = this;
    renderVoices (&self, 1, out, start, count, state);
}

// Voices tick on the samples their notes started on, so the block runs each
// run of voices that tick together (next to each other, in their order) in
// stretches that end at their ticks: every voice of the run works its
// control out (the LFOs' values read once for all, SharedTick), then each
// renders the stretch in passes over its samples:
// oscillators, noise filters and envelope in one loop (the recursions'
// latency hides behind the oscillators' table reads), formants, then the
// noise added and level and gain into the output. With noise, the run's
// voices go in pairs, the first's loop filtering the noise of both
// (SerialBandPasses). The runs go in order, so each sample sums the voices
// in their order; a voice that ticks apart from its neighbours runs alone
// and keeps its stretches whole.
DULO_AVX2_CLONES void TavoVoice::renderVoices (TavoVoice* const* voices, int numVoices, float* out, int start, int count,
                                               const TavoState& state) noexcept
{
    const float sr = (float) state.sampleRate;
    const float noiseAmount = state.noiseAmt / 3.0f * 9.0f;
    const bool noisy = noiseAmount > 0.0f;
    const auto& bank = WaveBank::get();
    const int end = start + count;

    const auto renderInStep = [&] (TavoVoice* const* run, int numInRun) noexcept {
        for (int i = start; i < end;)
        {
            int next = end;
            SharedTick shared { state, i };
            for (int v = 0; v < numInRun; ++v)
            {
                TavoVoice& voice = *run[v];
                if (! voice.active)
                    continue;
                if (voice.controlCounter == 0)
                    voice.updateControl (shared, state, sr, bank);
                next = std::min (next, i + controlPeriod - voice.controlCounter);
            }
            for (int v = 0; v < numInRun;)
            {
                TavoVoice& voice = *run[v++];
                if (! voice.active)
                    continue;
                while (noisy && v < numInRun && ! run[v]->active)
                    ++v;
                TavoVoice* const partner = noisy && v < numInRun ? run[v++] : nullptr;
                float partnerNoise[controlPeriod];
                voice.renderStretch (out, i, next - i, state, noiseAmount, partner, partnerNoise);
                if (partner != nullptr)
                    partner->renderStretch (out, i, next - i, state, partnerNoise);
            }
            i = next;
        }
    };

    for (int first = 0; first < numVoices;)
    {
        int last = first + 1;
        while (last < numVoices && voices[last]->controlCounter == voices[first]->controlCounter)
            ++last;
        renderInStep (voices + first, last - first);
        first = last;
    }
}

// Adds samples i ... i + length of one stretch into out, with the noise
// scaled by noiseAmount (none unless above zero) and a partner filtering
// its noise to partnerNoise; clears `active` when the envelope ends in it.
void TavoVoice::renderStretch (float* out, int i, int length, const TavoState& state, float noiseAmount,
                               TavoVoice* partner, float* partnerNoise) noexcept
{
    float voice[controlPeriod];
    float levels[controlPeriod];
    float noise[controlPeriod];
    if (noiseAmount > 0.0f)
    {
        const int ticks = stretch (voice, levels, length, state.noise + i, noiseAmount, noise, partner, partnerNoise);
        addStretch (out + i, voice, noise, levels, length, ticks, state);
    }
    else
    {
        addStretch (out + i, voice, nullptr, levels, length, stretch (voice, levels, length), state);
    }
}

// The same with the stretch's noise filtered already, by a partner.
void TavoVoice::renderStretch (float* out, int i, int length, const TavoState& state, const float* noise) noexcept
{
    float voice[controlPeriod];
    float levels[controlPeriod];
    const int ticks = stretch (voice, levels, length);
    addStretch (out + i, voice, noise, levels, length, ticks, state);
}

// The formants over the stretch's oscillators, then the noise (when given)
// added and the levels applied into the output.
void TavoVoice::addStretch (float* out, float* samples, const float* noise, const float* levels, int length, int ticks,
                            const TavoState& state) noexcept
{
    controlCounter = (controlCounter + length) % controlPeriod;
    if (state.wave == 2)
        formants (samples, length);
    if (noise != nullptr)
        applyLevel<true> (out, samples, noise, levels, ticks);
    else
        applyLevel<false> (out, samples, noise, levels, ticks);
}

// The eight increments as two registers of four lanes, each lane the scalar
// form's operations; only when a lane is outside [0, 1) are the lanes
// wrapped one by one.
void TavoVoice::updateIncrements (float f, float sr, float width, const Quad (&moves)[2]) noexcept
{
    for (int h = 0; h < 2; ++h)
    {
        const Quad coef = loadQuad (detuneCoef + 4 * h);
        const Quad spread = coef * (width + moves[h]);
        Quad increment = f * (1.0f + 0.1f * spread) / sr;
        const QuadInts inside = (increment >= 0.0f) & (increment < 1.0f);
        if (! allLanes (inside))
            for (int j = 0; j < 4; ++j)
                increment[j] = wrappedIncrement (increment[j]);
        storeQuad (increments + 4 * h, increment);
    }
}

// The increments are kept while the frequency, rate, width and movement
// lanes match (a lane's +0 and -0 give the same increment).
void TavoVoice::updateControl (SharedTick& shared, const TavoState& state, float sr, const WaveBank& bank) noexcept
{
    pitch = glide.step (pitch, targetPitch, state.portamento, sr);

    if (vibCountdown >= 1)
        vibCountdown -= controlPeriod;
    else if (vibFade < 1.0f)
        vibFade = std::min (vibFade + (float) controlPeriod / (vibratoFadeSeconds * sr), 1.0f);

    const float played = pitch + state.octave + state.bend + shared.scaledVibrato (vibFade);
    if (played != hzPitch)
    {
        hz = pitchHz (played);
        hzPitch = played;
    }
    const float f = hz;

    const auto& moves = shared.movement();
    const QuadInts sameMoves = (moves[0] == loadQuad (incrementsMoves)) & (moves[1] == loadQuad (incrementsMoves + 4));
    if (f != incrementsHz || sr != incrementsRate || state.detuneWidth != incrementsWidth || ! allLanes (sameMoves))
    {
        updateIncrements (f, sr, state.detuneWidth, moves);
        incrementsHz = f;
        incrementsRate = sr;
        incrementsWidth = state.detuneWidth;
        storeQuad (incrementsMoves, moves[0]);
        storeQuad (incrementsMoves + 4, moves[1]);
    }

    if (f != levelHz || sr != levelRate)
    {
        const auto choice = WaveBank::chooseLevel (f, sr);
        level = choice.level;
        crossfade = choice.crossfade;
        levelHz = f;
        levelRate = sr;
    }
    const int wave = juce::jlimit (0, WaveBank::numWaves - 1, (int) state.wave);
    table = bank.levelData (wave, level);
    levelPair = bank.levelPairData (wave, level);

    const float tonePitch = played + state.noiseTone;
    if (tonePitch != noisePitch || sr != noiseRate)
    {
        noiseFilter1.setCutoff (pitchHz (tonePitch), noiseDamping, sr);
        noiseFilter2.copyTuning (noiseFilter1);
        noisePitch = tonePitch;
        noiseRate = sr;
    }

    if (state.wave == 2 && sr != formantRate)
    {
        formantFilter1.setCutoff (formantHz[0], formantDamping, sr);
        formantFilter2.setCutoff (formantHz[1], formantDamping, sr);
        formantFilter3.setCutoff (formantHz[2], formantDamping, sr);
        formantRate = sr;
    }
}

// The oscillators over a stretch (OscillatorQuads, or OscillatorOctet in
// the AVX2 build); then the lanes of each sample are summed in order, four
// samples at a time (eight in the AVX2 build) transposed into registers.
// The envelope (a local copy) ticks and the noise lanes step in the same
// loop. Whether to crossfade is chosen once per stretch.
int TavoVoice::stretch (float* samples, float* levels, int length, const float* noise, float amount, float* noiseOut,
                        TavoVoice* partner, float* partnerNoiseOut) noexcept
{
    if (avx2ClonesRun())
        return stretchWith<OscillatorOctet> (samples, levels, length, noise, amount, noiseOut, partner, partnerNoiseOut);
    return stretchWith<OscillatorQuads> (samples, levels, length, noise, amount, noiseOut, partner, partnerNoiseOut);
}

template <typename Oscillators>
int TavoVoice::stretchWith (float* samples, float* levels, int length, const float* noise, float amount,
                            float* noiseOut, TavoVoice* partner, float* partnerNoiseOut) noexcept
{
    const auto run = [&] (auto crossfaded, auto noisy, auto paired) noexcept {
        return runStretch<Oscillators, crossfaded, noisy, paired> (samples, levels, length, noise, amount, noiseOut,
                                                                   partner, partnerNoiseOut);
    };
    using No = std::false_type;
    using Yes = std::true_type;
    if (noise == nullptr)
        return crossfade > 0.0f ? run (Yes {}, No {}, No {}) : run (No {}, No {}, No {});
    if (partner == nullptr)
        return crossfade > 0.0f ? run (Yes {}, Yes {}, No {}) : run (No {}, Yes {}, No {});
    return crossfade > 0.0f ? run (Yes {}, Yes {}, Yes {}) : run (No {}, Yes {}, Yes {});
}

template <typename Oscillators, bool crossfaded, bool noisy, bool paired>
int TavoVoice::runStretch (float* samples, float* levels, int length, const float* noise, float amount, float* noiseOut,
                           TavoVoice* partner, float* partnerNoiseOut) noexcept
{
    Oscillators oscillators (phases, increments);
    const float* const single = table;
    const float* const pair = levelPair;
    const float fade = crossfade;
    TavoVoice& other = paired ? *partner : *this;
    SerialBandPasses bandPasses;
    if constexpr (noisy)
        bandPasses.begin (*this, other, noise[0]);
    Envelope envelope = env;
    int sounding = 0;

    alignas (32) float lanes[controlPeriod][8];
    for (int n = 0; n < length; ++n)
    {
        levels[n] = envelope.tick();
        sounding += envelope.stage != Envelope::idle;
        if constexpr (noisy)
            if (n + 1 < length)
            {
                const Quad bands = amount * bandPasses.step (noise[n + 1]);
                noiseOut[n] = bands[0];
                if constexpr (paired)
                    partnerNoiseOut[n] = bands[1];
            }
        oscillators.template step<crossfaded> (single, pair, fade, lanes[n]);
    }
    if constexpr (noisy)
    {
        const FloatPair last = amount * bandPasses.finish (*this, other, length - 1);
        noiseOut[length - 1] = last[0];
        if constexpr (paired)
            partnerNoiseOut[length - 1] = last[1];
    }

    int n = 0;
    for (; n + Oscillators::width <= length; n += Oscillators::width)
        Oscillators::sumSamples (lanes + n, samples + n);
    for (; n + OscillatorQuads::width <= length; n += OscillatorQuads::width)
        OscillatorQuads::sumSamples (lanes + n, samples + n);
    for (; n < length; ++n)
    {
        float sum = 0.0f;
        for (const float lane : lanes[n])
            sum += lane;
        samples[n] = oscillatorScale * sum;
    }

    oscillators.store (phases);
    env = envelope;
    return std::min (sounding + 1, length);
}

// The filters run as lanes of one register (FormantLanes) over the
// stretch and are stored back.
void TavoVoice::formants (float* samples, int length) noexcept
{
    FormantLanes lanes (formantFilter1, formantFilter2, formantFilter3);
    for (int n = 0; n < length; ++n)
        samples[n] = formantGain * lanes.process (samples[n]);
    lanes.store (formantFilter1, 0);
    lanes.store (formantFilter2, 1);
    lanes.store (formantFilter3, 2);
}

// Adds the first `ticks` samples (with the noise added to each, when
// noisy) at their envelope levels and the gain into the output; clears
// `active` once the envelope has ended (on the last of them). The gain
// slews sample by sample until it settles.
template <bool noisy>
void TavoVoice::applyLevel (float* out, const float* samples, const float* noise, const float* levels, int ticks) noexcept
{
    const auto sample = [=] (int n) noexcept {
        if constexpr (noisy)
            return samples[n] + noise[n];
        else
            return samples[n];
    };
    if (gainStep == 0.0f)
    {
        const float g = gain;
        for (int n = 0; n < ticks; ++n)
            out[n] += sample (n) * levels[n] * g;
    }
    else
    {
        for (int n = 0; n < ticks; ++n)
        {
            slewGain();
            out[n] += sample (n) * levels[n] * gain;
        }
    }

    if (env.stage == Envelope::idle)
        active = 0;
}

void TavoVoice::slewGain() noexcept
{
    if (gainStep == 0.0f)
        return;
    gain += gainStep;
    if ((gainStep > 0.0f && gain >= targetGain) || (gainStep < 0.0f && gain < targetGain))
    {
        gain = targetGain;
        gainStep = 0.0f;
    }
}
} // namespace Dulo
