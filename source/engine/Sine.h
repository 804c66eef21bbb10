#pragma once

namespace Dulo
{
// sin (pi x) for x in [0, 1] without a library call: cos (y) at
// y = pi (x - 0.5), |y| <= pi / 2, by its Taylor series through y^12
// (truncation below 1e-8, as close as sinf of a float argument).
inline float sinPi (float x) noexcept
{
    const float y = 3.1415927f * (x - 0.5f);
    const float t = y * y;
    return 1.0f
           + t * (-1.0f / 2.0f
                  + t * (1.0f / 24.0f
                         + t * (-1.0f / 720.0f
                                + t * (1.0f / 40320.0f + t * (-1.0f / 3628800.0f + t * (1.0f / 479001600.0f))))));
}
} // namespace Dulo
