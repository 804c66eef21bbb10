#pragma once

#include "Svf.h"

namespace Dulo
{
// An Svf run in svfStep's folded form for a stretch: its coefficients
// doubled (2 a1, 2 a2, 2 a3, k / 2) and its states held here, then handed
// back. The same states and outputs as Svf::process bit for bit (down to
// the float's floor, see svfStep), with one multiplication fewer on the
// recursion's path.
struct SvfFolded
{
    float twoA1;
    float twoA2;
    float twoA3;
    float halfK;
    float ic1;
    float ic2;
    float in = 0.0f;
    SvfOutputs<float> twice { 0.0f, 0.0f };

    explicit SvfFolded (const Svf& f) noexcept
        : twoA1 (2.0f * f.a1), twoA2 (2.0f * f.a2), twoA3 (2.0f * f.a3), halfK (0.5f * f.k), ic1 (f.ic1eq), ic2 (f.ic2eq)
    {
    }

    // Coefficients already folded, and the states.
    SvfFolded (float folded1, float folded2, float folded3, float foldedK, float state1, float state2) noexcept
        : twoA1 (folded1), twoA2 (folded2), twoA3 (folded3), halfK (foldedK), ic1 (state1), ic2 (state2)
    {
    }

    void process (float x) noexcept
    {
        in = x;
        twice = svfStep<true> (twoA1, twoA2, twoA3, ic1, ic2, x);
    }

    float low() const noexcept { return 0.5f * twice.low; }
    float normalisedBand() const noexcept { return halfK * twice.band; }

    // Hands the states and the last sample's outputs back to the filter.
    void store (Svf& f) const noexcept
    {
        f.resume (ic1, ic2, in, 0.5f * twice.band, low());
    }
};
} // namespace Dulo
