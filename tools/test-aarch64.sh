#!/usr/bin/env bash
# Cross-builds DULO for 64-bit Arm Linux (aarch64) with Debian's cross
# compiler (tools/aarch64-linux-gnu.cmake): the VST3, LV2 and Standalone and
# the unit tests, in Release, then runs the unit tests through CTest under
# qemu-user. The host checks and the fuzz targets run in the native build
# only (tools/test.sh). Usage: test-aarch64.sh [build dir, default build/aarch64]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$root/build/aarch64}
"$root/tools/install-deps.sh" --cross

DULO_TARGETS="DULO_VST3 DULO_LV2 DULO_Standalone dulo_tests dulo_unload_tests dulo_thread_stress" \
    "$root/tools/build.sh" "$build_dir" Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/tools/aarch64-linux-gnu.cmake" -DDULO_BUILD_TESTS=ON -DDULO_TEST_SHARDS=8

artefacts=$build_dir/DULO_artefacts/Release
plugins=("$artefacts/LV2/DULO.lv2/libDULO.so" "$artefacts/VST3/DULO.vst3/Contents/aarch64-linux/DULO.so")
for p in "${plugins[@]}"; do
    file "$p"
    file -b "$p" | grep -q "ARM aarch64" || { echo "FAIL: $p is not an aarch64 library" >&2; exit 1; }
done

ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
