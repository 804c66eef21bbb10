#pragma once

#include "engine/Phase.h"
#include "engine/PluckVoice.h"
#include "engine/PluckWave.h"

#include <algorithm>
#include <iterator>

namespace Dulo::Reference
{
// The voice's wave read at its phase offset by each of `length` (at most
// controlPeriod) modulations in cycles, in place in `samples` (controlPeriod
// long), four at a time; the phase advances unmodulated.
inline void readOscillator (PluckVoice& v, float* samples, int length) noexcept
{
    PluckWave<Quad> wave;
    std::fill (std::begin (wave.table), std::end (wave.table), v.table);
    std::fill (std::begin (wave.nextTable), std::end (wave.nextTable), v.nextTable);
    wave.crossfade = splat (v.crossfade);
    for (int n = 0; n < length; n += 4)
    {
        Quad phases {};
        for (int k = 0; k < 4 && n + k < length; ++k)
        {
            phases[k] = v.phase;
            advancePhase (v.phase, v.increment);
        }
        storeQuad (samples + n, wave.read (phases, loadQuad (samples + n)));
    }
}
} // namespace Dulo::Reference
