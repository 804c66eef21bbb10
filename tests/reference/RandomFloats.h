#pragma once

#include "engine/RandomFloats.h"

namespace Dulo::Reference
{
// One draw at a time: one step of the generator, then its value.
inline float nextFloat (RandomFloats& random) noexcept
{
    random.seed = (random.seed * RandomFloats::multiplier + RandomFloats::increment) & RandomFloats::mask;
    return RandomFloats::valueOf (random.seed);
}
} // namespace Dulo::Reference
