#pragma once

namespace Dulo::Reference
{
// A wave-table level read one sample at a time: linear interpolation at
// index + frac (index 0..2047, frac in [0, 1)), blended toward the next
// level when crossfade is above 0.
inline float readWave (const float* table, const float* nextTable, float crossfade, int index, float frac) noexcept
{
    float s = table[index] + frac * (table[index + 1] - table[index]);
    if (crossfade > 0.0f)
    {
        const float n = nextTable[index] + frac * (nextTable[index + 1] - nextTable[index]);
        s += crossfade * (n - s);
    }
    return s;
}
} // namespace Dulo::Reference
