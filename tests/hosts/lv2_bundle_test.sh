#!/usr/bin/env bash
# Checks the built LV2 bundle the way a host sees it through lilv: the URI is
# listed, the plug-in has one atom input that takes MIDI and two audio
# outputs, no author e-mail or homepage that points into the bundle, the
# bundle declares exactly the parameters of the fixture, and the 128 factory
# programs are offered as presets under their names.
# Usage: lv2_bundle_test.sh <folder holding DULO.lv2> <uri> <params.tsv> <factory.csv>
set -euo pipefail

lv2_dir=$(cd "$1" && pwd) uri=$2 params=$3 factory=$4
export LV2_PATH=$lv2_dir
fail() { echo "FAIL: $*" >&2; exit 1; }

lv2ls | grep -qxF "$uri" || fail "lv2ls does not list $uri"

info=$(lv2info "$uri")
count_ports() {  # count_ports <type> <direction>
    awk -v t="$1" -v d="$2" '
        /^\tPort [0-9]+:/ { if (a && b) n++; a = b = 0; next }
        index($0, "lv2core#" t) || index($0, "atom#" t) { a = 1 }
        index($0, "lv2core#" d) { b = 1 }
        END { if (a && b) n++; print n + 0 }' <<<"$info"
}
[ "$(count_ports AudioPort OutputPort)" = 2 ] || fail "expected two audio outputs"
[ "$(count_ports AudioPort InputPort)" = 0 ] || fail "expected no audio input"
[ "$(count_ports AtomPort InputPort)" = 1 ] || fail "expected one atom input"
! grep -E '^\s*Author (Email|Homepage):\s*file:' <<<"$info" || fail "the author's e-mail or homepage is a file of the bundle"

ttl="$lv2_dir/DULO.lv2/dsp.ttl"
awk '/a lv2:InputPort , atom:AtomPort/ { inPort = 1 }
     inPort && /midi:MidiEvent/ { found = 1 }
     inPort && /lv2:symbol/ { inPort = 0 }
     END { exit !found }' "$ttl" || fail "the atom input does not take MIDI"

declared=$(awk '/^plug:p[0-9A-F]+$/ { id = substr($0, 6); next }
                id != "" && /a lv2:Parameter/ { print id }
                { id = "" }' "$ttl" | sort)
expected=$(awk -F'\t' '!/^#/ { print $2 }' "$params" | sort)
[ "$(wc -l <<<"$declared")" = 150 ] || fail "expected 150 lv2:Parameter, found $(wc -l <<<"$declared")"
[ "$declared" = "$expected" ] || fail "declared parameters differ from the fixture: $(diff <(echo "$expected") <(echo "$declared") | head -5)"

presets=$(awk '/^\tPresets:/ { inList = 1; sub(/^\tPresets: */, ""); if ($0 != "") print; next }
                inList && /^\t +[^ ]/ { sub(/^\t +/, ""); print; next }
                { inList = 0 }' <<<"$info" | sort)
programs=$(cut -d, -f1 "$factory" | sort)
[ "$(wc -l <<<"$presets")" = 128 ] || fail "expected 128 presets, found $(wc -l <<<"$presets")"
[ "$presets" = "$programs" ] || fail "preset names differ from the factory programs: $(diff <(echo "$programs") <(echo "$presets") | head -5)"

echo "LV2 bundle OK: $uri, 2 audio outputs, 1 MIDI input, 150 parameters, 128 presets"
