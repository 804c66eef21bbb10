#pragma once

#include "Quad.h"

#include <cstdint>
#include <cstring>

namespace Dulo
{
// Eight lanes in GCC and Clang vector extensions: one AVX register where
// the function is built for AVX2, two SSE or NEON registers elsewhere. Each
// arithmetic operation works lane by lane as the scalar operation would,
// as Quad's do, so eight lanes give a scalar form's values bit for bit
// however they are built. Values of these types stay inside inline
// functions (passed by value between them, too), so no call's ABI depends
// on AVX; the build silences GCC's note that their passing would.
using Octet = float __attribute__ ((vector_size (32)));
using OctetInts = int32_t __attribute__ ((vector_size (32)));
using OctetBits = uint32_t __attribute__ ((vector_size (32)));
using DoubleQuad = double __attribute__ ((vector_size (32)));
using DoubleQuadBits = uint64_t __attribute__ ((vector_size (32)));

// How many float lanes a value of Lanes holds (1 for a float).
template <typename Lanes>
inline constexpr int laneCount = (int) (sizeof (Lanes) / sizeof (float));

// Lanes of any width: every lane x (x - 0 is x, -0 too); the lanes toward
// zero as integers (each lane in the integers' range); integers as floats
// of that width.
template <typename Lanes>
inline Lanes splatLanes (float x) noexcept
{
    return x - Lanes {};
}

template <typename Lanes>
inline auto truncateLanes (Lanes q) noexcept
{
    return __builtin_convertvector(q, decltype (q < q));
}

template <typename Lanes, typename Ints>
inline Lanes floatLanes (Ints q) noexcept
{
    return __builtin_convertvector(q, Lanes);
}

// Two Quads as the low and the high half of an Octet, and an Octet's halves.
inline Octet joinQuads (Quad low, Quad high) noexcept
{
    return __builtin_shufflevector (low, high, 0, 1, 2, 3, 4, 5, 6, 7);
}

inline Quad lowHalf (Octet q) noexcept
{
    return __builtin_shufflevector (q, q, 0, 1, 2, 3);
}

inline Quad highHalf (Octet q) noexcept
{
    return __builtin_shufflevector (q, q, 4, 5, 6, 7);
}

inline QuadInts lowQuad (OctetInts q) noexcept
{
    return __builtin_shufflevector (q, q, 0, 1, 2, 3);
}

inline QuadInts highQuad (OctetInts q) noexcept
{
    return __builtin_shufflevector (q, q, 4, 5, 6, 7);
}

// Of comparison masks of eight lanes: true when some lane is set.
inline bool anyLane (OctetInts mask) noexcept
{
    return anyLane (lowQuad (mask) | highQuad (mask));
}

// Of comparison masks of eight lanes: true when every lane is set.
inline bool allLanes (OctetInts mask) noexcept
{
    return allLanes (lowQuad (mask) & highQuad (mask));
}

// Four floats as doubles, and back.
inline DoubleQuad toDoubles (Quad q) noexcept
{
    return __builtin_convertvector(q, DoubleQuad);
}

inline Quad toFloats (DoubleQuad d) noexcept
{
    return __builtin_convertvector(d, Quad);
}

inline void loadOctet (Octet& o, const float* p) noexcept
{
    std::memcpy (&o, p, sizeof o);
}

inline void storeOctet (float* p, const Octet& o) noexcept
{
    std::memcpy (p, &o, sizeof o);
}

// The lanes as eight integers in memory, read back one by one, as
// storeLanes keeps four.
inline void storeLanes (OctetInts o, uint32_t (&out)[8]) noexcept
{
    std::memcpy (out, &o, sizeof (out));
    // clang-format off
    asm ("" : "+m" (out));
    // clang-format on
}

// Lanes of non-negative values (each in the integers' range) split into
// their whole parts, stored to memory to be read back one by one
// (storeLanes), and their fractions.
inline void splitLanes (const Octet& x, uint32_t (&whole)[8], Octet& fraction) noexcept
{
    const OctetInts truncated = __builtin_convertvector(x, OctetInts);
    storeLanes (truncated, whole);
    fraction = x - __builtin_convertvector(truncated, Octet);
}

// Four registers of eight lanes transposed half by half: lane j of every
// register's low half in register j's low half, likewise the high halves.
inline void transposeHalves (Octet& r0, Octet& r1, Octet& r2, Octet& r3) noexcept
{
    const Octet t0 = __builtin_shufflevector (r0, r1, 0, 8, 1, 9, 4, 12, 5, 13);
    const Octet t1 = __builtin_shufflevector (r0, r1, 2, 10, 3, 11, 6, 14, 7, 15);
    const Octet t2 = __builtin_shufflevector (r2, r3, 0, 8, 1, 9, 4, 12, 5, 13);
    const Octet t3 = __builtin_shufflevector (r2, r3, 2, 10, 3, 11, 6, 14, 7, 15);
    r0 = __builtin_shufflevector (t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
    r1 = __builtin_shufflevector (t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
    r2 = __builtin_shufflevector (t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
    r3 = __builtin_shufflevector (t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
}

// Eight registers' lanes transposed: lane j of every register in register
// j (each four half by half, then the halves exchanged across the fours).
inline void transpose (Octet& r0, Octet& r1, Octet& r2, Octet& r3, Octet& r4, Octet& r5, Octet& r6, Octet& r7) noexcept
{
    transposeHalves (r0, r1, r2, r3);
    transposeHalves (r4, r5, r6, r7);
    const auto exchange = [] (Octet& low, Octet& high) noexcept {
        const Octet a = low, b = high;
        low = __builtin_shufflevector (a, b, 0, 1, 2, 3, 8, 9, 10, 11);
        high = __builtin_shufflevector (a, b, 4, 5, 6, 7, 12, 13, 14, 15);
    };
    exchange (r0, r4);
    exchange (r1, r5);
    exchange (r2, r6);
    exchange (r3, r7);
}

// Eight neighbour pairs, from[k][0] and from[k][1], each read as one 8-byte
// load and regrouped into the earlier samples (first) and the later ones
// (second). The pairs are placed so that the regrouping stays within each
// half of the register: pairs 0, 1, 4, 5 in one register, 2, 3, 6, 7 in the
// other.
inline void loadNeighbours (const float* const (&from)[8], Octet& first, Octet& second) noexcept
{
    float a[8], b[8];
    std::memcpy (a, from[0], 2 * sizeof (float));
    std::memcpy (a + 2, from[1], 2 * sizeof (float));
    std::memcpy (a + 4, from[4], 2 * sizeof (float));
    std::memcpy (a + 6, from[5], 2 * sizeof (float));
    std::memcpy (b, from[2], 2 * sizeof (float));
    std::memcpy (b + 2, from[3], 2 * sizeof (float));
    std::memcpy (b + 4, from[6], 2 * sizeof (float));
    std::memcpy (b + 6, from[7], 2 * sizeof (float));
    Octet pa, pb;
    loadOctet (pa, a);
    loadOctet (pb, b);
    first = __builtin_shufflevector (pa, pb, 0, 2, 8, 10, 4, 6, 12, 14);
    second = __builtin_shufflevector (pa, pb, 1, 3, 9, 11, 5, 7, 13, 15);
}
} // namespace Dulo
