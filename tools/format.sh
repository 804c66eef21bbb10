#!/usr/bin/env bash
# Formats DULO's C++ sources (source/, tests/, bench/, tools/; not
# tests/data) with clang-format and the repository's .clang-format, in place.
# With --check it changes nothing, lists the files that would change and
# fails if there are any. Only files tracked by git are taken, so build
# trees never are.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
check=false
case ${1:-} in
    "") ;;
    --check) check=true ;;
    *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac
command -v clang-format >/dev/null || { echo "$0: clang-format is missing (tools/install-deps.sh --tests)" >&2; exit 2; }

cd "$root"
mapfile -t files < <(git ls-files -- 'source/*.h' 'source/*.cpp' 'tests/*.h' 'tests/*.cpp' \
    'bench/*.h' 'bench/*.cpp' 'tools/*.h' 'tools/*.cpp' ':!tests/data')

if ! $check; then
    clang-format -i --style=file "${files[@]}"
    exit 0
fi

# clang-format reports each place that would change as
# "<file>:<line>:<column>: error: code should be clang-formatted".
if ! report=$(clang-format --dry-run --Werror --style=file "${files[@]}" 2>&1); then
    echo "These files differ from .clang-format (tools/format.sh reformats them):" >&2
    sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/  \1/p' <<<"$report" | sort -u >&2
    grep -i 'error' <<<"$report" | grep -v 'code should be clang-formatted' >&2 || true
    exit 1
fi
