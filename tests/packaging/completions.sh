#!/usr/bin/env bash
# The shell completions of lumora-settings: the bash completion function,
# sourced here as bash-completion sources it, completes commands, options,
# keys, stores, accepted values and preset names by asking the tool, and
# reads the settings file without writing it. The zsh and fish files are
# checked where those shells are installed.
#
#   completions.sh COMPLETIONS_DIR TOOL WORK_DIR
set -euo pipefail
source "$(dirname "$0")/common.sh"
[ $# -eq 3 ] || fail "usage: completions.sh COMPLETIONS_DIR TOOL WORK_DIR"
dir="$1" tool="$2" work="$3"

rm -rf "$work"
mkdir -p "$work"
export LUMORA_SETTINGS_FILE="$work/settings.ini"

# shellcheck source=/dev/null
source "$dir/lumora-settings.bash"
complete -p lumora-settings | grep -q -- '-F _lumora_settings' ||
    fail "sourcing lumora-settings.bash registers no completion for lumora-settings"

# completes EXPECTED WORD...: completing the last word of "lumora-settings
# WORD..." offers exactly EXPECTED (the candidates joined by spaces).
completes() {
    local expected="$1"
    shift
    COMP_WORDS=("$tool" "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _lumora_settings
    local got="${COMPREPLY[*]}"
    [ "$got" = "$expected" ] || fail "lumora-settings $* <TAB> offers '$got', not '$expected'"
}
# offers CANDIDATE WORD...: the candidates include CANDIDATE.
offers() {
    local candidate="$1" each
    shift
    COMP_WORDS=("$tool" "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _lumora_settings
    for each in "${COMPREPLY[@]}"; do
        [ "$each" = "$candidate" ] && return 0
    done
    fail "lumora-settings $* <TAB> does not offer '$candidate': ${COMPREPLY[*]}"
}

completes "set" se
completes "frame_rate" set frame_r
completes "show" presets sh
completes "--default" get frame_rate --def
completes "44_STEREO_16BIT" set audio_quality_id 44_S
completes "true false" set show_cursor ""
completes "movie image" presets show 0 --mode ""
completes "rename replace" presets import x.json --on-conflict re
offers "web_camera" list-keys ""
offers "web_camera" reset web_c
offers "web_camera_enabled" reset web_c
offers "presets" pre
offers "--json" --j
# Preset names come from the file (here the standard ones), quoted.
completes 'Web-page\ screenshot' presets show --mode image Web
completes 'Web-page\ screenshot' presets show --mode image 'Web-page\ s'
# A file argument completes file names.
touch "$work/presets-export.json"
completes "$work/presets-export.json" presets import "$work/presets-exp"
completes "$work/presets-export.json" --file "$work/presets-exp"

[ ! -e "$LUMORA_SETTINGS_FILE" ] || fail "completing created or wrote $LUMORA_SETTINGS_FILE"

# zsh and fish, where installed, complete the same through their own files.
tool_dir="$(cd "$(dirname "$tool")" && pwd)"
if command -v zsh >/dev/null 2>&1; then
    zsh -n "$dir/_lumora-settings" || fail "zsh cannot read _lumora-settings"
    # compadd and _files stand in for zsh's completion system here.
    got="$(PATH="$tool_dir:$PATH" zsh -f -c '
        compadd() { [[ $1 == -a ]] && print -r -- "${(P)2}"; }
        _files() { print "(files)"; }
        source "$1" 2>/dev/null
        words=(lumora-settings se); CURRENT=2; _lumora-settings
        words=(lumora-settings set frame_r); CURRENT=3; _lumora-settings
        words=(lumora-settings presets show --mode image Web); CURRENT=6; _lumora-settings
        words=(lumora-settings --file x); CURRENT=3; _lumora-settings' zsh "$dir/_lumora-settings" 2>&1)"
    [ "$got" = "$(printf 'set\nframe_rate\nWeb-page screenshot\n(files)')" ] ||
        fail "the zsh completion offers: $got"
fi
if command -v fish >/dev/null 2>&1; then
    fish -n "$dir/lumora-settings.fish" || fail "fish cannot read lumora-settings.fish"
    got="$(PATH="$tool_dir:$PATH" fish --no-config -c 'source $argv[1]
        complete -C "lumora-settings se"
        complete -C "lumora-settings set frame_r"
        complete -C "lumora-settings presets show --mode image Web"' "$dir/lumora-settings.fish" 2>&1)"
    [ "$got" = "$(printf 'set\nframe_rate\nWeb-page screenshot')" ] ||
        fail "the fish completion offers: $got"
fi
echo "$test_name: passed"
