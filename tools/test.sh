#!/usr/bin/env bash
# Checks that the C++ sources match .clang-format (tools/format.sh --check),
# then builds DULO with its tests and runs them through CTest: a Debug build
# with every check (unit tests, host checks, Ardour), then one Clang build with
# AddressSanitizer and UndefinedBehaviorSanitizer for the unit tests and the
# fuzz targets (each fuzzed for a minute on its seed corpus), then a GCC
# build with ThreadSanitizer of the thread stress program alone, then a cross
# build for aarch64 whose unit tests run under qemu-user.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh" --tests --cross

# The sources must match .clang-format before anything is built.
"$root/tools/format.sh" --check

"$root/tools/build.sh" "$root/build/tests" Debug -DDULO_BUILD_TESTS=ON
ctest --test-dir "$root/build/tests" --output-on-failure -j "$(nproc)"

# The sanitizers and libFuzzer (Clang's) share one build. The host checks
# load an unsanitized plug-in into programs that are not sanitized, so they
# ran above only. The tests replace operator new to count allocations, which
# the sanitizer would otherwise report as mismatched with its own.
sanitize=$root/build/sanitize
CC=clang CXX=clang++ DULO_TARGETS="dulo_tests dulo_unload_tests dulo_thread_stress dulo_state_fuzz dulo_bank_fuzz dulo_patch_fuzz" \
    "$root/tools/build.sh" "$sanitize" RelWithDebInfo -DDULO_BUILD_TESTS=ON -DDULO_HOST_TESTS=OFF \
    -DDULO_SANITIZE=ON -DDULO_BUILD_FUZZ=ON -DDULO_TEST_SHARDS=8
ASAN_OPTIONS=alloc_dealloc_mismatch=0:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$sanitize" --output-on-failure -j "$(nproc)"
DULO_FUZZ_BUILD=$sanitize "$root/tools/fuzz.sh" 60

# ThreadSanitizer cannot share a build with AddressSanitizer: the stress
# program (processors rendering on their own threads while a host thread
# drives them and the message thread runs their editors) gets a build of its
# own, with nothing else in it. Its first report ends the run and fails it.
tsan=$root/build/tsan
DULO_TARGETS=dulo_thread_stress "$root/tools/build.sh" "$tsan" RelWithDebInfo -DDULO_BUILD_TESTS=ON \
    -DDULO_HOST_TESTS=OFF -DDULO_TSAN=ON
TSAN_OPTIONS="halt_on_error=1 exitcode=66" "$tsan/tests/dulo_thread_stress" 3

"$root/tools/test-aarch64.sh" "$root/build/aarch64"
