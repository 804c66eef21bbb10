#!/usr/bin/env bash
# Builds DULO with its tests and runs them through CTest.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh" --tests
"$root/tools/build.sh" "$root/build/tests" Debug -DDULO_BUILD_TESTS=ON
ctest --test-dir "$root/build/tests" --output-on-failure -j "$(nproc)"
