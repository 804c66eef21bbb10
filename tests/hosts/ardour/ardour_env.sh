# Sourced by the Ardour host checks. ardour_env <LV2|VST3> <bundle> <work dir>
# gives Ardour a HOME and XDG folders of its own under <work dir>, with the
# DULO note generator and export preset, and lets it see only the built
# bundle: LV2 through LV2_PATH, VST3 through ~/.vst3 and the cache of
# Ardour's VST3 scanner. ardour_lua <log> <mode> <arguments...> then runs
# session.lua in a new ardour7-lua process (90 s at most) from <work dir>.
ardour_lib=/usr/lib/ardour7
ardour_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

ardour_env() {
    local format=$1 bundle
    bundle=$(cd "$2" && pwd)
    ardour_work=$3
    rm -rf "$ardour_work"
    mkdir -p "$ardour_work/home" "$ardour_work/config/ardour7/scripts" "$ardour_work/config/ardour7/export" \
        "$ardour_work/cache" "$ardour_work/lv2"
    export HOME=$ardour_work/home XDG_CONFIG_HOME=$ardour_work/config XDG_CACHE_HOME=$ardour_work/cache
    cp "$ardour_here/held_note.lua" "$XDG_CONFIG_HOME/ardour7/scripts/"
    cp "$ardour_here/float_wav.format" "$ardour_here/float_wav.preset" "$XDG_CONFIG_HOME/ardour7/export/"

    case $format in
        LV2)
            export LV2_PATH=$(dirname "$bundle") ;;
        VST3)
            # An empty LV2_PATH keeps Debian's LV2 plug-ins out of the scan.
            export LV2_PATH=$ardour_work/lv2
            mkdir -p "$HOME/.vst3"
            ln -s "$bundle" "$HOME/.vst3/DULO.vst3"
            if ! LD_LIBRARY_PATH=$ardour_lib timeout 60 "$ardour_lib/ardour-vst3-scanner" -f "$HOME/.vst3/DULO.vst3" \
                >"$ardour_work/scan.log" 2>&1; then
                tail -n 30 "$ardour_work/scan.log" >&2
                echo "FAIL: Ardour's VST3 scanner failed on $bundle" >&2
                exit 1
            fi ;;
        *)
            echo "FAIL: unknown format $format" >&2; exit 2 ;;
    esac
}

ardour_lua() {
    local log=$1
    shift
    (cd "$ardour_work" && timeout 90 ardour7-lua "$ardour_here/session.lua" "$@") >"$log" 2>&1
}
