#!/usr/bin/env bash
# Installs the Debian 12 packages that building DULO needs; with --tests
# those that its tests need as well, with --cross those that cross-building
# it for aarch64 and running its unit tests under qemu-user need
# (tools/test-aarch64.sh), and with --peers the peer synths that the
# side-by-side benchmark plays beside it (bench/SideBySide.cpp; not used by
# CI). Installs only what is missing.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config ccache juce-modules-source juce-tools fontconfig-config fonts-dejavu-core fonts-liberation)
cross=false
for option in "$@"; do
    case $option in
        --tests) packages+=(libgtest-dev libbenchmark-dev lilv-utils ardour clang clang-format libtsan2) ;;
        --cross) cross=true ;;
        --peers) packages+=(synthv1-lv2 zynaddsubfx-lv2 yoshimi) ;;
        *) echo "usage: $0 [--tests] [--cross] [--peers]" >&2; exit 2 ;;
    esac
done
if $cross; then
    # The cross compiler and its C and C++ libraries, qemu-aarch64, and the
    # arm64 builds of what JUCE's Linux build links through pkg-config (ALSA,
    # freetype, libpng, libjpeg; zlib comes with them) and of GoogleTest.
    # JUCE's X11 headers are the same for every architecture and come with
    # juce-modules-source; it opens the X11 libraries only at run time, and
    # the tests run without a display.
    packages+=(g++-aarch64-linux-gnu qemu-user file
        libasound2-dev:arm64 libfreetype-dev:arm64 libpng-dev:arm64 libjpeg62-turbo-dev:arm64 libgtest-dev:arm64)
fi

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if $cross && ! dpkg --print-foreign-architectures | grep -qx arm64; then
    echo "Adding the arm64 architecture to dpkg"
    "${as_root[@]}" dpkg --add-architecture arm64
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
