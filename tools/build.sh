#!/usr/bin/env bash
# Configures and builds DULO: build.sh <build dir> <build type> [cmake options]
# DULO_TARGETS, when set, names the targets to build instead of all.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$1 build_type=$2
shift 2

launcher=()
if command -v ccache >/dev/null; then
    # juce_core stamps __DATE__, and CI builds in another folder than we do.
    export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR=$root
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" "${launcher[@]}" "$@"
targets=()
[ -z "${DULO_TARGETS:-}" ] || targets=(--target $DULO_TARGETS)
cmake --build "$build_dir" "${targets[@]}"
