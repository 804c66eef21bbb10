#!/usr/bin/env bash
# Checks that Ardour 7 plays the built plug-in: ardour7-lua runs session.lua
# (Dummy backend, a MIDI track holding one note into DULO, a WAV export) and
# the WAV checker judges the exported file: finite, not silent, no blow-up,
# strongest frequency at the note's pitch. Ardour runs with its own HOME and
# XDG folders under <work dir> and sees only the built bundle: LV2 through
# LV2_PATH, VST3 through ~/.vst3 and the cache of Ardour's VST3 scanner.
# Ardour 7.3's export sometimes crashes or writes nothing: a run that exits
# non-zero is retried, up to three runs in all.
# Usage: ardour_host_test.sh <LV2|VST3> <bundle> <plug-in URI or name> <work dir> <WAV checker> <MIDI note>
set -euo pipefail

format=$1 bundle=$(cd "$2" && pwd) plugin=$3 work=$4 checker=$5 note=$6
here=$(cd "$(dirname "$0")" && pwd)
seconds=8 attempts=3 ardour_lib=/usr/lib/ardour7
wav=$work/export/dulo.wav
fail() {
    echo "FAIL: $*; ardour7-lua output (tail):" >&2
    tail -n 30 "$work/ardour.log" >&2
    exit 1
}

rm -rf "$work"
mkdir -p "$work/home" "$work/config/ardour7/scripts" "$work/config/ardour7/export" "$work/cache" "$work/lv2"
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
cp "$here/held_note.lua" "$XDG_CONFIG_HOME/ardour7/scripts/"
cp "$here/float_wav.format" "$here/float_wav.preset" "$XDG_CONFIG_HOME/ardour7/export/"

case $format in
    LV2)
        export LV2_PATH=$(dirname "$bundle") ;;
    VST3)
        # An empty LV2_PATH keeps Debian's LV2 plug-ins out of the scan.
        export LV2_PATH=$work/lv2
        mkdir -p "$HOME/.vst3"
        ln -s "$bundle" "$HOME/.vst3/DULO.vst3"
        if ! LD_LIBRARY_PATH=$ardour_lib timeout 60 "$ardour_lib/ardour-vst3-scanner" -f "$HOME/.vst3/DULO.vst3" \
            >"$work/scan.log" 2>&1; then
            tail -n 30 "$work/scan.log" >&2
            echo "FAIL: Ardour's VST3 scanner failed on $bundle" >&2
            exit 1
        fi ;;
    *)
        echo "FAIL: unknown format $format" >&2; exit 2 ;;
esac

for attempt in $(seq "$attempts"); do
    rm -rf "$work/session" "$work/export"
    mkdir -p "$work/export"
    status=0
    (cd "$work" && timeout 90 ardour7-lua "$here/session.lua" "$format" "$plugin" "$work/session" "$work/export" \
        "$note" "$seconds") >"$work/ardour.log" 2>&1 || status=$?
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
