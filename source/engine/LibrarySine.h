#pragma once

#include "LibcVersion.h"

#include <cmath>
#include <cstdint>

#if defined(__x86_64__) && defined(__GLIBC__)
#include <immintrin.h>
#define DULO_LIBRARY_SINE_LANES 1
#endif

namespace Dulo
{
// std::sin of floats with |x| < 120, four in lanes, bit for bit the float
// the C library's sinf gives where librarySineLanesRun() says so: glibc
// from 2.27 on x86-64 on a processor with FMA and AVX2, where glibc picks
// its sinf built for FMA. That one works in double with fused multiply-adds
// in an order its compiler chose; the lanes make the same operations in the
// same order (each fused where it fused), so each lane rounds where it
// rounds. Elsewhere (no FMA, another library, aarch64) librarySines calls
// std::sin, as the callers did.
//
// The library's steps, each lane by itself: n = the nearest multiple of
// pi/2 (from x 2^24 2/pi cut toward zero, plus half of 2^24, shifted down
// by 24), r = x - n pi/2 fused; then sin r = r + r^3 (s1 + r^4 (s2 + r^2
// s3)) for even n, cos r = (c0 + r^2 c1) + r^4 c2 + r^6 (c3 + r^2 c4) for
// odd n, negated where n has its second bit; the double rounded to float.
// Below 2^-12 sinf gives x itself. Both polynomials are worked out for
// every lane and the lane's own is kept.
#ifdef DULO_LIBRARY_SINE_LANES
namespace LibrarySine
{
// Four sines of |x| < 120 in lanes (the library's FMA build's steps).
__attribute__ ((target ("avx2,fma"))) inline __m128 sines (__m128 x) noexcept
{
    const __m256d xd = _mm256_cvtps_pd (x);
    const __m128i scaled = _mm256_cvttpd_epi32 (_mm256_mul_pd (xd, _mm256_set1_pd (0x1.45f306dc9c883p+23)));
    const __m128i n = _mm_srai_epi32 (_mm_add_epi32 (scaled, _mm_set1_epi32 (0x800000)), 24);
    const __m256d r = _mm256_fnmadd_pd (_mm256_cvtepi32_pd (n), _mm256_set1_pd (0x1.921fb54442d18p0), xd);
    const __m256d r2 = _mm256_mul_pd (r, r);

    const __m256d s1 = _mm256_fmadd_pd (r2, _mm256_set1_pd (-0x1.994eb3774cf24p-13), _mm256_set1_pd (0x1.1107605230bc4p-7));
    const __m256d r3 = _mm256_mul_pd (r2, r);
    const __m256d r7 = _mm256_mul_pd (r2, r3);
    const __m256d s = _mm256_fmadd_pd (r3, _mm256_set1_pd (-0x1.555545995a603p-3), r);
    const __m256d sine = _mm256_fmadd_pd (s1, r7, s);

    const __m256d r4 = _mm256_mul_pd (r2, r2);
    const __m256d c1 = _mm256_fmadd_pd (r2, _mm256_set1_pd (-0x1.ffffffd0c621cp-2), _mm256_set1_pd (1.0));
    const __m256d c2 = _mm256_fmadd_pd (r2, _mm256_set1_pd (0x1.99343027bf8c3p-16), _mm256_set1_pd (-0x1.6c087e89a359dp-10));
    const __m256d r6 = _mm256_mul_pd (r2, r4);
    const __m256d c = _mm256_fmadd_pd (r4, _mm256_set1_pd (0x1.55553e1068f19p-5), c1);
    const __m256d cosine = _mm256_fmadd_pd (c2, r6, c);

    const __m256i wide = _mm256_cvtepi32_epi64 (n);
    const __m256d picked = _mm256_blendv_pd (sine, cosine, _mm256_castsi256_pd (_mm256_slli_epi64 (wide, 63)));
    const __m256i flip = _mm256_and_si256 (_mm256_slli_epi64 (wide, 62), _mm256_set1_epi64x (INT64_MIN));
    const __m128 result = _mm256_cvtpd_ps (_mm256_xor_pd (picked, _mm256_castsi256_pd (flip)));

    const __m128 magnitude = _mm_andnot_ps (_mm_set1_ps (-0.0f), x);
    return _mm_blendv_ps (result, x, _mm_cmplt_ps (magnitude, _mm_set1_ps (0x1p-12f)));
}

// x[0] to x[n - 1] replaced by their sines, four at a time, the last
// few in a register padded with zeros.
__attribute__ ((target ("avx2,fma"), noinline)) inline void sinesInPlace (float* x, int n) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps (x + i, sines (_mm_loadu_ps (x + i)));
    if (i < n)
    {
        float rest[4];
        for (int k = 0; k < 4; ++k)
            rest[k] = i + k < n ? x[i + k] : 0.0f;
        _mm_storeu_ps (rest, sines (_mm_loadu_ps (rest)));
        for (int k = 0; k < 4 && i + k < n; ++k)
            x[i + k] = rest[k];
    }
}
} // namespace LibrarySine
#endif

#ifdef DULO_LIBRARY_SINE_LANES
namespace LibrarySine
{
// Whether the lanes give std::sin's values on this machine: x86-64, glibc
// from 2.27, FMA and AVX2, and the library's own answer for 0x1.ab6152p+5,
// which its FMA build rounds to -0x1.fa1152p-7 and its plain build to
// -0x1.fa115p-7 (one of the six floats below 120 where they part), so that
// a library told to leave FMA alone (GLIBC_TUNABLES) is followed.
inline bool probe() noexcept
{
    __builtin_cpu_init(); // this may run before the run-time's own constructors
    if (glibcMinorVersion() < 27 || ! __builtin_cpu_supports ("fma") || ! __builtin_cpu_supports ("avx2"))
        return false;
    volatile float witness = 0x1.ab6152p+5f; // asked at run time, not folded by the compiler
    return std::sin ((float) witness) == -0x1.fa1152p-7f;
}

// Asked once, as the program or plug-in loads, so no audio thread waits on it.
inline const bool lanesRun = probe();
} // namespace LibrarySine
#endif

inline bool librarySineLanesRun() noexcept
{
#ifdef DULO_LIBRARY_SINE_LANES
    return LibrarySine::lanesRun;
#else
    return false;
#endif
}

// x[0] to x[n - 1] (each |x| < 120) replaced by std::sin of each: in lanes
// where they run and there are four or more (fewer cost less as the
// library's calls than as a padded register).
inline void librarySines (float* x, int n) noexcept
{
#ifdef DULO_LIBRARY_SINE_LANES
    if (n >= 4 && librarySineLanesRun())
    {
        LibrarySine::sinesInPlace (x, n);
        return;
    }
#endif
    for (int i = 0; i < n; ++i)
        x[i] = std::sin (x[i]);
}
} // namespace Dulo
