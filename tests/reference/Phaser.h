#pragma once

#include "engine/Phaser.h"

namespace Dulo::Reference
{
// One sample through the phaser's four all-passes on its current
// coefficients and states, without the LFO or the mix.
inline float allpassChain (Phaser& phaser, float x) noexcept
{
    return Phaser::allpassStages (phaser.coef, phaser.state, x);
}
} // namespace Dulo::Reference
