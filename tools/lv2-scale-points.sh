#!/usr/bin/env bash
# Puts the scale points of each stepped parameter in an LV2 bundle's dsp.ttl
# on the parameter's own range. JUCE 7.0.5's LV2 wrapper writes them as
# normalised values (0 .. 1) while the parameter runs from lv2:minimum to
# lv2:maximum, so a host would label every item of a list of more than two
# past the first with the last label. Scale points that already span their
# range are left as they are. Usage: lv2-scale-points.sh <dsp.ttl>
set -euo pipefail

ttl=$1
awk 'BEGIN { RS = ""; ORS = "\n\n" }
     /lv2:scalePoint/ {
         lo = bound("minimum"); hi = bound("maximum")
         n = split($0, parts, /rdf:value /)
         if (n > 2 && hi - lo > 1 && parts[2] + 0 == 0 && parts[n] + 0 == 1)
             $0 = spread(parts, n, lo, hi)
     }
     { print }
     function bound(name) {
         match($0, "lv2:" name " [-+0-9.eE]+")
         return substr($0, RSTART + length(name) + 5, RLENGTH - length(name) - 5) + 0
     }
     function spread(parts, n, lo, hi,    out, i, rest) {
         out = parts[1]
         for (i = 2; i <= n; ++i) {
             rest = parts[i]
             sub(/^[-+0-9.eE]+/, "", rest)
             out = out "rdf:value " sprintf("%.9g", lo + (i - 2) * (hi - lo) / (n - 2)) rest
         }
         return out
     }' "$ttl" >"$ttl.tmp"
mv "$ttl.tmp" "$ttl"
