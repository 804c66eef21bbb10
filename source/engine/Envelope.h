#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Dulo
{
// Time law of a 0..10 time parameter, in seconds: x^3 / 200 + 0.002, with a
// negative (or NaN) x counted as 0. 0 -> 0.002 s, 5 -> 0.627 s, 10 -> 5.002 s.
inline float envTime (float x) noexcept
{
    const float t = x >= 0.0f ? x : 0.0f;
    return t * (t * t) / 200.0f + 0.002f;
}

// Per-sample rise of a linear attack lasting `seconds`, at least one sample.
inline float attackStepFor (float seconds, float sampleRate) noexcept
{
    return 1.0f / std::max (seconds * sampleRate, 1.0f);
}

// Per-sample factor of an exponential approach with time constant tau,
// never shorter than 0.5 ms.
inline float coefFor (float tau, float sampleRate) noexcept
{
    return std::exp (-1.0f / (std::max (tau, 0.0005f) * sampleRate));
}

// A 0..10 sustain parameter as a level 0..1.
inline float sustainLevelFor (float sustain) noexcept
{
    return std::clamp (0.1f * sustain, 0.0f, 1.0f);
}

// ADSR envelope: linear attack to 1, exponential decay toward the sustain
// level (a zero sustain ends the envelope there), exponential release until
// the level falls below 0.0002. Each tick's level applies to that sample.
struct Envelope
{
    enum Stage : int32_t
    {
        idle = 0,
        attack,
        decay,
        sustain,
        release
    };

    int32_t stage = idle;
    float level = 0.0f;
    float attackStep = 1.0f;
    float decayCoef = 0.0f;
    float releaseCoef = 0.0f;
    float sustainLevel = 1.0f;

    float tick() noexcept
    {
        switch (stage)
        {
            case attack:
                level += attackStep;
                if (level >= 1.0f)
                {
                    level = 1.0f;
                    stage = decay;
                }
                break;
            case decay:
                level = sustainLevel + (level - sustainLevel) * decayCoef;
                if (std::abs (level - sustainLevel) < 0.0005f)
                {
                    level = sustainLevel;
                    stage = sustainLevel > 0.0f ? sustain : idle;
                }
                break;
            case sustain:
                level = sustainLevel;
                break;
            case release:
                level *= releaseCoef;
                if (level < 0.0002f)
                {
                    level = 0.0f;
                    stage = idle;
                }
                break;
            default:
                break;
        }
        return level;
    }

    // Ticks `length` times into `levels`, as many tick() calls would, with
    // one loop per stage over a local copy. Returns the ticks up to and
    // including the first after which the envelope is idle, or `length`.
    int tick (float* levels, int length) noexcept
    {
        Envelope e = *this;
        int n = 0;
        const auto runWhile = [&] (int32_t running) noexcept {
            while (n < length && e.stage == running)
                levels[n++] = e.tick();
        };
        int untilIdle = length;
        while (n < length)
        {
            switch (e.stage)
            {
                case attack: runWhile (attack); break;
                case decay: runWhile (decay); break;
                case sustain: runWhile (sustain); break;
                case release: runWhile (release); break;
                case idle: untilIdle = std::max (n, 1); [[fallthrough]];
                default:
                    std::fill (levels + n, levels + length, e.level);
                    n = length;
                    break;
            }
        }
        *this = e;
        return untilIdle;
    }

    // Releases from wherever the envelope is; an idle envelope stays idle.
    void noteOff() noexcept
    {
        if (stage != idle)
            stage = release;
    }
};
} // namespace Dulo
