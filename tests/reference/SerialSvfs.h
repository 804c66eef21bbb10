#pragma once

#include "engine/Svf.h"

namespace Dulo::Reference
{
// SerialSvfs sample by sample: each sample through the first filter, its
// low-pass through the second, whose high-pass is the output.
inline void serialSvfs (Svf& first, Svf& second, const float* in, float* out, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        first.process (in[i]);
        second.process (first.low);
        out[i] = second.high;
    }
}
} // namespace Dulo::Reference
