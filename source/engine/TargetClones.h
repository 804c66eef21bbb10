#pragma once

// DULO_AVX2_CLONES before a function's definition builds it twice on x86-64
// Linux, for the build's baseline (SSE2) and for AVX2, each with every call
// it makes inlined where the definition is at hand, and the loader picks
// once, by what the processor runs, the one every call reaches (GCC's
// target_clones with flatten, resolved through an ifunc). AVX2 comes
// without FMA and the build never contracts a * b + c, so every operation
// rounds as in the baseline and both give the same results bit for bit; the
// AVX2 build gains the three-operand encoding (fewer register copies) and
// the wider registers the compiler may choose. Elsewhere (aarch64), and
// with Clang, whose version 14 leaves a cloned member function's ifunc
// unresolved at link time, and under ThreadSanitizer, whose instrumented
// resolver would run before its runtime is up, the function is built once,
// as written. A build that defines the macro empty (-DDULO_AVX2_CLONES=)
// has the baseline alone, which is how the baseline runs on a machine with
// AVX2: the loader, and valgrind's, pick AVX2.
//
// avx2ClonesRun() says whether the loader picked the AVX2 builds (it asks
// the processor as the loader does): code under DULO_AVX2_CLONES may then
// take a form that pays only in AVX2's wider registers, the same
// operations per lane. Both clones hold both forms; each runs its own.
// Where the function is built once, it is false.
namespace Dulo
{
#if ! defined(DULO_AVX2_CLONES) && defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) \
    && ! defined(__clang__) && ! defined(__SANITIZE_THREAD__)
#define DULO_AVX2_CLONES __attribute__ ((target_clones ("avx2", "default"), flatten))

inline bool avx2ClonesRun() noexcept
{
    return __builtin_cpu_supports ("avx2");
}
#else
#ifndef DULO_AVX2_CLONES
#define DULO_AVX2_CLONES
#endif

inline bool avx2ClonesRun() noexcept
{
    return false;
}
#endif
} // namespace Dulo
