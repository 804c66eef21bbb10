#pragma once

#include "SineSignal.h"

#include <array>
#include <cstdint>

namespace Dulo
{
// The Tavo engine's settings for one block, converted from the parameters,
// with the block's shared modulation signals (valid for the current block
// only, indexed like the output bus).
struct TavoState
{
    double sampleRate = 44100.0;
    int32_t wave = 1;         // wave-bank wave 0..10
    float detuneWidth = 0.0f; // static oscillator spread 0..10
    float detuneAmt = 0.0f;   // movement LFO depth on the detune 0..8
    float noiseTone = 1.0f;   // noise band-pass, octaves above the pitch
    float noiseAmt = 0.0f;    // 0..3, 0 turns the noise off
    float attack = 0.0f;      // envelope, 0..10 scale
    float decay = 0.0f;
    float sustain = 10.0f;
    float release = 0.0f;
    float vibDelay = 0.0f;      // 0.1 s per unit
    float velocityDepth = 0.0f; // 0..10
    float portamento = 0.0f;    // 0..10, 0 = no glide
    float octave = 0.0f;        // whole octaves -2..2
    float bend = 0.0f;          // pitch wheel, octaves
    SineSignal vibrato;
    const float* noise = nullptr;
    std::array<SineSignal, 6> movementLfo {};
};
} // namespace Dulo
