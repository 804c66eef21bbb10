#pragma once

#include "SineSignal.h"

#include <cstdint>

namespace Dulo
{
// The Pluck engine's settings for one block, converted from the parameters,
// with the block's shared signals (valid for the current block only,
// indexed like the output bus).
struct PluckState
{
    double sampleRate = 44100.0;
    int32_t wave = 0;          // 0 sine, 1 saw, 2 ramp, 3 triangle
    float basePitch = 0.0f;    // whole octaves of the oscillator against the string
    float harshTone = 0.0f;    // base exciter gain into the string
    float noteSwell = 0.0f;    // exciter attack, 0..10 time scale
    float velToTone = 0.0f;    // velocity share of the exciter gain
    float velToVolume = 10.0f; // velocity-independent part of the volume, 0..10
    float preCutoff = 5.0f;    // pre-filter centre, octave number
    float preRes = 0.0f;
    float preEnvAmt = 0.0f; // pre-filter sweep by the amplitude envelope
    bool preFilterOn = false;
    float attack = 0.0f; // amplitude envelope, 0..10 scale
    float decay = 0.0f;
    float sustain = 0.0f;
    float release = 0.0f;
    int32_t envDelay = 0; // samples before the exciter and amplitude start
    float harmonicsAmt = 0.0f;
    float harmonicsKeyFollow = 0.0f;
    float harmonicsLength = 2.0f; // divides the harmonics envelope's decay setting
    bool harmonicsReverse = true;
    int32_t harmonicsShape = 0;   // key tracking curve: 0 linear, 1 square, 2 inverse square
    float detune = 0.0f;          // octaves
    float portamento = 0.0f;      // 0..10, 0 or less = no glide
    float bend = 0.0f;            // pitch wheel, octaves
    float vibDelay = 0.0f;        // 0.1 s per unit
    float transientAttack = 0.0f; // string pitch transient, 0..10 time scale
    float transientDecay = 0.0f;
    float transientAmt = 0.0f; // octaves
    float postCutoff = 10.0f;  // post-filter cutoff before key tracking, 0..10
    float postRes = 0.0f;
    int32_t postTrackShape = 0; // same curves as harmonicsShape
    SineSignal vibrato;         // octaves
    const float* exciter = nullptr;
    const float* harmonics = nullptr;
};
} // namespace Dulo
