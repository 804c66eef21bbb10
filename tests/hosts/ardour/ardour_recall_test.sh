#!/usr/bin/env bash
# Checks that Ardour 7 keeps what the musician set in DULO across a saved and
# reopened session. session.lua (create) chooses the scenario's program as a
# host preset, makes the scenario's edits through the host's controls and
# saves; a new ardour7-lua process (reopen) loads the session, plays and
# exports the held note and saves again. The recall checker wants DULO's
# state in both saves to hold the program and every parameter as set, and
# the host's view after choosing the program and after reopening to show
# DULO's values; the WAV checker wants the held note an octave up (the
# scenario's program plays Tavo alone, and its edits set Tavo's octave to +1).
# Ardour 7 shows no value that an LV2 plug-in reports in its property
# controls: they hold what the host itself set, else 0, and are not saved
# with the session. So for LV2 the host's view is not compared.
# A reopening that exits non-zero (Ardour 7.3's export can crash) is retried
# from the first save, up to three runs in all.
# Usage: ardour_recall_test.sh <LV2|VST3> <bundle> <plug-in URI or name> <work dir> <recall checker> <WAV checker> <MIDI note>
set -euo pipefail

format=$1 bundle=$2 plugin=$3 work=$4 recall=$5 checker=$6 note=$7
seconds=8 attempts=3
source "$(dirname "$0")/ardour_env.sh"
fail() {  # fail <ardour7-lua log> <message>
    echo "FAIL: $2; ardour7-lua output (tail):" >&2
    tail -n 30 "$1" >&2
    exit 1
}
check_view() {  # check_view <view file> <program|edited>
    [ "$format" = LV2 ] || "$recall" view "$format" "$1" "$2"
}

ardour_env "$format" "$bundle" "$work"
"$recall" scenario "$format" "$work/scenario.txt"
ardour_lua "$work/create.log" create "$format" "$plugin" "$work/created" "$work/scenario.txt" \
    "$work/view-program.txt" "$note" || fail "$work/create.log" "Ardour could not make and save the $format session"
check_view "$work/view-program.txt" program
"$recall" state "$format" "$work/created"

for attempt in $(seq "$attempts"); do
    rm -rf "$work/session" "$work/export"
    cp -a "$work/created" "$work/session"
    mkdir -p "$work/export"
    status=0
    ardour_lua "$work/reopen.log" reopen "$format" "$plugin" "$work/session" "$work/export" \
        "$work/view-reopened.txt" "$seconds" || status=$?
    if [ "$status" = 0 ]; then
        check_view "$work/view-reopened.txt" edited
        "$recall" state "$format" "$work/session"
        "$checker" "$work/export/dulo.wav" $((note + 12)) "$seconds"
        echo "Ardour $format recall OK: run $attempt of $attempts"
        exit 0
    fi
    echo "run $attempt: ardour7-lua exit status $status" >&2
    cp "$work/reopen.log" "$work/reopen-$attempt.log"
done
fail "$work/reopen.log" "Ardour could not reopen, play and save the $format session in $attempts runs"
