#!/usr/bin/env bash
# The shell completions of lumora-settings: the bash completion function,
# sourced here as bash-completion sources it, completes commands, options,
# keys, stores, accepted values and preset names by asking the tool, and
# reads the settings file without writing it. The zsh and fish files are
# checked for syntax where those shells are installed.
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

if command -v zsh >/dev/null 2>&1; then
    zsh -n "$dir/_lumora-settings" || fail "zsh cannot read _lumora-settings"
fi
if command -v fish >/dev/null 2>&1; then
    fish -n "$dir/lumora-settings.fish" || fail "fish cannot read lumora-settings.fish"
fi
echo "$test_name: passed"
