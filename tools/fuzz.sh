#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each on a copy of its seed corpus for
# a bounded time: fuzz.sh [seconds per target, default 60]. A crash, a leak,
# undefined behaviour or a hang fails the run and leaves the input that
# caused it in <build>/findings. The build is build/fuzz, or DULO_FUZZ_BUILD:
# a build that already has the targets (tools/test.sh hands it its sanitizer
# build), used as it is.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build_dir=${DULO_FUZZ_BUILD:-$root/build/fuzz}
targets=(state bank patch)

if [ -z "${DULO_FUZZ_BUILD:-}" ]; then
    CC=clang CXX=clang++ DULO_TARGETS="dulo_state_fuzz dulo_bank_fuzz dulo_patch_fuzz" \
        "$root/tools/build.sh" "$build_dir" RelWithDebInfo -DDULO_BUILD_FUZZ=ON -DDULO_SANITIZE=ON
fi

findings=$build_dir/findings
mkdir -p "$findings"
for t in "${targets[@]}"; do
    corpus=$build_dir/corpus/$t
    mkdir -p "$corpus"
    cp -r "$root/tests/fuzz/$t-corpus/." "$corpus"
    log=$build_dir/$t.log
    echo "Fuzzing the $t reader for $seconds s (log: $log)"
    if ! UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 "$build_dir/tests/fuzz/dulo_${t}_fuzz" \
        -max_total_time="$seconds" -max_len=16384 -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$findings/$t-" "$corpus" >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "FAIL: the $t reader's fuzz target stopped on an input kept in $findings" >&2
        exit 1
    fi
    grep -E '^(Done|stat::(number_of_executed_units|new_units_added))' "$log"
done
