#!/usr/bin/env bash
# Builds DULO with its tests and runs them through CTest, once as a normal
# Debug build and once with AddressSanitizer and UndefinedBehaviorSanitizer,
# cross-builds it for aarch64 and runs the unit tests there under qemu-user,
# then runs each fuzz target for a minute on its seed corpus.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh" --tests --cross

"$root/tools/build.sh" "$root/build/tests" Debug -DDULO_BUILD_TESTS=ON
ctest --test-dir "$root/build/tests" --output-on-failure -j "$(nproc)"

# The tests replace operator new to count allocations, which the sanitizer
# would otherwise report as mismatched with its own.
"$root/tools/build.sh" "$root/build/sanitize" Debug -DDULO_BUILD_TESTS=ON -DDULO_SANITIZE=ON
ASAN_OPTIONS=alloc_dealloc_mismatch=0:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$root/build/sanitize" --output-on-failure -j "$(nproc)"

"$root/tools/test-aarch64.sh" "$root/build/aarch64"

"$root/tools/fuzz.sh" 60
