#!/usr/bin/env bash
# Builds DULO in Release and installs it for the current user: VST3 to
# ~/.vst3, LV2 to ~/.lv2 and the Standalone app to ~/.local/bin.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
"$root/tools/build.sh" "$root/build/release" Release

artefacts=$root/build/release/DULO_artefacts/Release
install_copy() {  # install_copy <source> <destination folder>
    mkdir -p "$2"
    rm -rf "$2/$(basename "$1")"
    cp -R "$1" "$2/"
    echo "Installed $2/$(basename "$1")"
}
install_copy "$artefacts/VST3/DULO.vst3" "$HOME/.vst3"
install_copy "$artefacts/LV2/DULO.lv2" "$HOME/.lv2"
install_copy "$artefacts/Standalone/DULO" "$HOME/.local/bin"
