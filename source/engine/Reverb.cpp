#include "engine/Reverb.h"
#include "engine/TargetClones.h"

namespace Dulo
{
DULO_AVX2_CLONES void Reverb::processStereo (float* left, float* right, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        float* l = left + start;
        float* r = right + start;
        Stretch s;
        for (int i = 0; i < n; ++i)
            s.input[i] = (l[i] + r[i]) * gain;

        runCombsAndAllPasses (s, n, avx2ClonesRun());
        fill (dryGain, s.dry, n);
        fill (wetGain1, s.wet1, n);
        fill (wetGain2, s.wet2, n);
        for (int i = 0; i < n; ++i)
        {
            const float outL = s.out[0][i];
            const float outR = s.out[1][i];
            l[i] = outL * s.wet1[i] + outR * s.wet2[i] + l[i] * s.dry[i];
            r[i] = outR * s.wet1[i] + outL * s.wet2[i] + r[i] * s.dry[i];
        }
    }
}
} // namespace Dulo
