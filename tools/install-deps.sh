#!/usr/bin/env bash
# Installs the Debian 12 packages that building DULO needs, and with --tests
# those that its tests need as well. Installs only what is missing.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config ccache juce-modules-source juce-tools fontconfig-config fonts-dejavu-core fonts-liberation)
if [ "${1:-}" = "--tests" ]; then
    packages+=(libgtest-dev libbenchmark-dev lilv-utils ardour clang)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
