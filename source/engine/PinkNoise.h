#pragma once

#include "Quad.h"

namespace Dulo
{
// Pink noise from white: Paul Kellet's refined filter, seven one-pole
// states summed with the input, scaled by 0.11. Per sample, in this order:
// b0..b4 = c b + g white, b5 = c b5 - g white, the output
// 0.11 (b0 + ... + b6 + 0.5362 white), then b6 = 0.115926 white.
// PinkNoiseFilter holds one filter's state between blocks; PinkNoisePair
// runs two of them side by side as the first two lanes of a register (the
// other two idle).
struct PinkNoiseFilter
{
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, b3 = 0.0f, b4 = 0.0f, b5 = 0.0f, b6 = 0.0f;
};

struct PinkNoisePair
{
    Quad b0, b1, b2, b3, b4, b5, b6;

    PinkNoisePair (const PinkNoiseFilter& a, const PinkNoiseFilter& b) noexcept
        : b0 { a.b0, b.b0, 0.0f, 0.0f }, b1 { a.b1, b.b1, 0.0f, 0.0f }, b2 { a.b2, b.b2, 0.0f, 0.0f },
          b3 { a.b3, b.b3, 0.0f, 0.0f }, b4 { a.b4, b.b4, 0.0f, 0.0f }, b5 { a.b5, b.b5, 0.0f, 0.0f },
          b6 { a.b6, b.b6, 0.0f, 0.0f }
    {
    }

    void store (PinkNoiseFilter& a, PinkNoiseFilter& b) const noexcept
    {
        a = { b0[0], b1[0], b2[0], b3[0], b4[0], b5[0], b6[0] };
        b = { b0[1], b1[1], b2[1], b3[1], b4[1], b5[1], b6[1] };
    }

    Quad process (Quad white) noexcept
    {
        b0 = splat (0.99886f) * b0 + white * splat (0.0555179f);
        b1 = splat (0.99332f) * b1 + white * splat (0.0750759f);
        b2 = splat (0.96900f) * b2 + white * splat (0.1538520f);
        b3 = splat (0.86650f) * b3 + white * splat (0.3104856f);
        b4 = splat (0.55000f) * b4 + white * splat (0.5329522f);
        b5 = splat (-0.7616f) * b5 - white * splat (0.0168980f);
        const Quad pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * splat (0.5362f);
        b6 = white * splat (0.115926f);
        return pink * splat (0.11f);
    }
};
} // namespace Dulo
