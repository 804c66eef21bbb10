#pragma once

#include <cstdint>
#include <cstring>

namespace Dulo
{
// The engine's lanes: every vector type of up to four lanes and every
// vector operation on them it uses (Octet.h has eight lanes), in GCC and
// Clang vector extensions, which the compiler lowers to SSE on x86 and to
// NEON on ARM. Each arithmetic operation works lane by lane as the scalar
// operation would (the build keeps a * b + c in two roundings, as scalar
// code has it), so lanes give a scalar form's values bit for bit on every
// machine. A comparison gives QuadInts of all ones or zeros per lane; a
// cast between types of one size keeps the bits.
using Quad = float __attribute__ ((vector_size (16)));
using QuadInts = int32_t __attribute__ ((vector_size (16)));
using QuadBits = uint32_t __attribute__ ((vector_size (16)));
using FloatPair = float __attribute__ ((vector_size (8)));
using DoublePair = double __attribute__ ((vector_size (16)));
using DoublePairBits = uint64_t __attribute__ ((vector_size (16)));

inline Quad splat (float x) noexcept
{
    return Quad { x, x, x, x };
}

inline QuadInts splatInts (int32_t x) noexcept
{
    return QuadInts { x, x, x, x };
}

inline Quad loadQuad (const float* p) noexcept
{
    Quad q;
    std::memcpy (&q, p, sizeof q);
    return q;
}

inline void storeQuad (float* p, Quad q) noexcept
{
    std::memcpy (p, &q, sizeof q);
}

// The lanes toward zero as integers (each lane in the integers' range), and
// integers as floats.
inline QuadInts truncateToInts (Quad q) noexcept
{
    return __builtin_convertvector(q, QuadInts);
}

inline Quad toFloats (QuadInts q) noexcept
{
    return __builtin_convertvector(q, Quad);
}

inline DoublePair toDoubles (FloatPair p) noexcept
{
    return __builtin_convertvector(p, DoublePair);
}

inline FloatPair toFloats (DoublePair p) noexcept
{
    return __builtin_convertvector(p, FloatPair);
}

// Of comparison masks (each lane all ones or all zeros): true when some
// lane is set, or every lane. Read as two 64-bit halves, which costs less
// than four lane extractions.
inline bool anyLane (QuadInts mask) noexcept
{
    const auto halves = (DoublePairBits) mask;
    return (halves[0] | halves[1]) != 0;
}

inline bool allLanes (QuadInts mask) noexcept
{
    const auto halves = (DoublePairBits) mask;
    return (halves[0] & halves[1]) == ~uint64_t {};
}

// The lanes as four integers in memory, read back one by one: four scalar
// loads keep the vector unit free of lane extractions. The empty statement
// tells the compiler the memory is used, so it cannot keep the lanes in a
// register; it emits no instruction.
inline void storeLanes (QuadInts q, uint32_t (&out)[4]) noexcept
{
    std::memcpy (out, &q, sizeof (out));
    // clang-format off
    asm ("" : "+m" (out));
    // clang-format on
}

// Regrouping lanes.
inline FloatPair lowPair (Quad q) noexcept
{
    return __builtin_shufflevector (q, q, 0, 1);
}

inline FloatPair highPair (Quad q) noexcept
{
    return __builtin_shufflevector (q, q, 2, 3);
}

inline Quad joinPairs (FloatPair low, FloatPair high) noexcept
{
    return __builtin_shufflevector (low, high, 0, 1, 2, 3);
}

// { a0, a2, b0, b2 } and { a1, a3, b1, b3 }.
inline Quad evenLanes (Quad a, Quad b) noexcept
{
    return __builtin_shufflevector (a, b, 0, 2, 4, 6);
}

inline Quad oddLanes (Quad a, Quad b) noexcept
{
    return __builtin_shufflevector (a, b, 1, 3, 5, 7);
}

// { q1, q0, q3, q2 }: each lane beside its neighbour's value.
inline Quad swapNeighbours (Quad q) noexcept
{
    return __builtin_shufflevector (q, q, 1, 0, 3, 2);
}

// { a2, a2, b0, b0 }.
inline Quad pairUp (Quad a, Quad b) noexcept
{
    return __builtin_shufflevector (a, b, 2, 2, 4, 4);
}

// { a2, a3, b0, b0 }.
inline Quad highPairUp (Quad a, Quad b) noexcept
{
    return __builtin_shufflevector (a, b, 2, 3, 4, 4);
}

// Four registers' lanes transposed: lane j of every register in register j.
inline void transpose (Quad& r0, Quad& r1, Quad& r2, Quad& r3) noexcept
{
    const Quad t0 = __builtin_shufflevector (r0, r1, 0, 4, 1, 5);
    const Quad t1 = __builtin_shufflevector (r0, r1, 2, 6, 3, 7);
    const Quad t2 = __builtin_shufflevector (r2, r3, 0, 4, 1, 5);
    const Quad t3 = __builtin_shufflevector (r2, r3, 2, 6, 3, 7);
    r0 = __builtin_shufflevector (t0, t2, 0, 1, 4, 5);
    r1 = __builtin_shufflevector (t0, t2, 2, 3, 6, 7);
    r2 = __builtin_shufflevector (t1, t3, 0, 1, 4, 5);
    r3 = __builtin_shufflevector (t1, t3, 2, 3, 6, 7);
}

// Four neighbour pairs, from[k][0] and from[k][1], each read as one 8-byte
// load and regrouped into the earlier samples and the later ones.
struct NeighbourLanes
{
    Quad first, second;
};

inline NeighbourLanes loadNeighbours (const float* from0, const float* from1, const float* from2,
                                      const float* from3) noexcept
{
    float low[4], high[4];
    std::memcpy (low, from0, 2 * sizeof (float));
    std::memcpy (low + 2, from1, 2 * sizeof (float));
    std::memcpy (high, from2, 2 * sizeof (float));
    std::memcpy (high + 2, from3, 2 * sizeof (float));
    const Quad lowPairs = loadQuad (low);
    const Quad highPairs = loadQuad (high);
    return { evenLanes (lowPairs, highPairs), oddLanes (lowPairs, highPairs) };
}

// x[i] = f (x[i]) in place: four samples at a time through laneF, the rest
// through floatF, the same function of one float.
template <typename LaneF, typename FloatF>
inline void transformInPlace (float* x, int numSamples, LaneF laneF, FloatF floatF) noexcept
{
    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
        storeQuad (x + i, laneF (loadQuad (x + i)));
    for (; i < numSamples; ++i)
        x[i] = floatF (x[i]);
}
} // namespace Dulo
