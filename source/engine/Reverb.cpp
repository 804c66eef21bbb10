/*
 * Processes stereo in chunks: a gained mono sum of both channels runs through the combs and
 * all-passes, then mixInto mixes the result into both channels.
 */
#include "engine/Reverb.h"
#include "engine/TargetClones.h"

namespace Dulo
{
DULO_AVX2_CLONES void Reverb::processStereo (float* left, float* right, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += chunk)
    {
        // The final chunk takes only the samples left.
        const int n = std::min (chunk, numSamples - start);
        float* l = left + start;
        float* r = right + start;
        Stretch s;
        for (int i = 0; i < n; ++i)
            s.input[i] = (l[i] + r[i]) * gain;

        runCombsAndAllPasses (s, n, avx2ClonesRun());
        mixInto (l, r, s, n);
    }
}
} // namespace Dulo
