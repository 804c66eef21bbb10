/*
 * Steps one pink-noise filter in scalar code: six leaky sums of the white input, each decaying at
 * its own rate, plus last sample's term and a direct one, summed and scaled.
 */
#pragma once

#include "engine/PinkNoise.h"

namespace Dulo::Reference
{
// One filter's step in scalar code, on its state.
inline float pinkNoise (PinkNoiseFilter& f, float white) noexcept
{
    f.b0 = 0.99886f * f.b0 + white * 0.0555179f;
    f.b1 = 0.99332f * f.b1 + white * 0.0750759f;
    f.b2 = 0.96900f * f.b2 + white * 0.1538520f;
    f.b3 = 0.86650f * f.b3 + white * 0.3104856f;
    f.b4 = 0.55000f * f.b4 + white * 0.5329522f;
    f.b5 = -0.7616f * f.b5 - white * 0.0168980f;
    const float pink = f.b0 + f.b1 + f.b2 + f.b3 + f.b4 + f.b5 + f.b6 + white * 0.5362f;
    // Set only after the sum, so each output takes the previous sample's white times 0.115926, a
    // one-sample delay.
    f.b6 = white * 0.115926f;
    return pink * 0.11f;
}
} // namespace Dulo::Reference
