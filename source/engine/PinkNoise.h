#pragma once

#include "Quad.h"

namespace Dulo
{
// Pink noise from white: Paul Kellet's refined filter, seven one-pole
// states summed with the input, scaled by 0.11. Per sample, in this order:
// b0..b4 = c b + g white, b5 = c b5 - g white, the output
// 0.11 (b0 + ... + b6 + 0.5362 white), then b6 = 0.115926 white.
// PinkNoiseFilter holds one filter's state between blocks; PinkNoisePair
// runs two of them side by side, every lane busy: each register holds a
// state of both filters and the next state of both ({a.b0, b.b0, a.b1,
// b.b1}, then b2 and b3, b4 and b5), which take their input white as
// {a's, b's, a's, b's} (b5 adding white times -g, which rounds as
// subtracting white times g). The sum takes each register's upper pair
// down beside its lower one, in the order above, and gives both filters'
// outputs in the lower pair.
struct PinkNoiseFilter
{
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, b3 = 0.0f, b4 = 0.0f, b5 = 0.0f, b6 = 0.0f;
};

struct PinkNoisePair
{
    Quad b01, b23, b45, b6;

    PinkNoisePair (const PinkNoiseFilter& a, const PinkNoiseFilter& b) noexcept
        : b01 { a.b0, b.b0, a.b1, b.b1 }, b23 { a.b2, b.b2, a.b3, b.b3 }, b45 { a.b4, b.b4, a.b5, b.b5 },
          b6 { a.b6, b.b6, a.b6, b.b6 }
    {
    }

    void store (PinkNoiseFilter& a, PinkNoiseFilter& b) const noexcept
    {
        a = { b01[0], b01[2], b23[0], b23[2], b45[0], b45[2], b6[0] };
        b = { b01[1], b01[3], b23[1], b23[3], b45[1], b45[3], b6[1] };
    }

    // The next sample of both filters from their whites as { a's, b's, a's,
    // b's }; the outputs in lanes 0 and 1.
    Quad process (Quad white) noexcept
    {
        advance (white);
        const Quad pink = output (b01, upperPair (b01), b23, upperPair (b23), b45, upperPair (b45), b6, white);
        b6 = white * splat (0.115926f);
        return pink;
    }

    // The next two samples from their whites as { a's, b's } of the first,
    // then of the second; the outputs in the same lanes. The states after
    // the first sample and after the second meet as pairs, so each sum
    // serves both samples.
    Quad processTwo (Quad whites) noexcept
    {
        advance (__builtin_shufflevector (whites, whites, 0, 1, 0, 1));
        const Quad first01 = b01, first23 = b23, first45 = b45;
        advance (upperPair (whites));
        const Quad held = whites * splat (0.115926f);
        const Quad b6Before = __builtin_shufflevector (b6, held, 0, 1, 4, 5);
        b6 = upperPair (held);
        return output (lowerPairs (first01, b01), upperPairs (first01, b01), lowerPairs (first23, b23),
                       upperPairs (first23, b23), lowerPairs (first45, b45), upperPairs (first45, b45), b6Before,
                       whites);
    }

private:
    // The one-pole states' step on whites as { a's, b's, a's, b's }.
    void advance (Quad white) noexcept
    {
        b01 = Quad { 0.99886f, 0.99886f, 0.99332f, 0.99332f } * b01
              + white * Quad { 0.0555179f, 0.0555179f, 0.0750759f, 0.0750759f };
        b23 = Quad { 0.96900f, 0.96900f, 0.86650f, 0.86650f } * b23
              + white * Quad { 0.1538520f, 0.1538520f, 0.3104856f, 0.3104856f };
        b45 = Quad { 0.55000f, 0.55000f, -0.7616f, -0.7616f } * b45
              + white * Quad { 0.5329522f, 0.5329522f, -0.0168980f, -0.0168980f };
    }

    // The output from b0..b6 and the white, lane by lane.
    static Quad output (Quad s0, Quad s1, Quad s2, Quad s3, Quad s4, Quad s5, Quad s6, Quad white) noexcept
    {
        return (s0 + s1 + s2 + s3 + s4 + s5 + s6 + white * splat (0.5362f)) * splat (0.11f);
    }

    static Quad upperPair (Quad q) noexcept { return __builtin_shufflevector (q, q, 2, 3, 2, 3); }

    static Quad lowerPairs (Quad a, Quad b) noexcept { return __builtin_shufflevector (a, b, 0, 1, 4, 5); }

    static Quad upperPairs (Quad a, Quad b) noexcept { return __builtin_shufflevector (a, b, 2, 3, 6, 7); }
};
} // namespace Dulo
