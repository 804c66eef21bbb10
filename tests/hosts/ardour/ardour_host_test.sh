#!/usr/bin/env bash
# Checks that Ardour 7 plays the built plug-in: session.lua (play) makes a
# session on the Dummy backend with a MIDI track holding one note into DULO
# and exports it, and the WAV checker judges the exported file: finite, not
# silent, no blow-up, strongest frequency at the note's pitch.
# Ardour 7.3's export sometimes crashes or writes nothing: a run that exits
# non-zero is retried, up to three runs in all.
# Usage: ardour_host_test.sh <LV2|VST3> <bundle> <plug-in URI or name> <work dir> <WAV checker> <MIDI note>
set -euo pipefail

format=$1 bundle=$2 plugin=$3 work=$4 checker=$5 note=$6
seconds=8 attempts=3
wav=$work/export/dulo.wav
source "$(dirname "$0")/ardour_env.sh"
fail() {
    echo "FAIL: $*; ardour7-lua output (tail):" >&2
    tail -n 30 "$work/ardour.log" >&2
    exit 1
}

ardour_env "$format" "$bundle" "$work"
for attempt in $(seq "$attempts"); do
    rm -rf "$work/session" "$work/export"
    mkdir -p "$work/export"
    status=0
    ardour_lua "$work/ardour.log" play "$format" "$plugin" "$work/session" "$work/export" "$note" "$seconds" || status=$?
    found="no WAV"
    if [ -s "$wav" ]; then
        if "$checker" "$wav" "$note" "$seconds"; then
            echo "Ardour $format OK: run $attempt of $attempts, ardour7-lua exit status $status"
            exit 0
        fi
        # A clean run that wrote a wrong file is the plug-in's fault.
        [ "$status" != 0 ] || fail "the $format export is wrong"
        found="a damaged WAV"
    fi
    echo "run $attempt: ardour7-lua exit status $status, $found" >&2
    cp "$work/ardour.log" "$work/ardour-$attempt.log"
done
fail "Ardour wrote no good $format export in $attempts runs"
