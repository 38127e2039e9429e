# bash completion of lumora-settings. The tool itself says what fits the
# word being completed (its hidden command "__complete"): commands, options,
# keys, stores, accepted values, preset and backup names. Installed as
# share/bash-completion/completions/lumora-settings.

_lumora_settings() {
    local cur="${COMP_WORDS[COMP_CWORD]}"
    local tool="${COMP_WORDS[0]}"
    # The word as the tool will see it: a backslash-escaped space is a space.
    local word="${cur//\\ / }"
    local line
    local -a candidates=()
    while IFS= read -r line; do
        candidates+=("$line")
    done < <("$tool" __complete "${COMP_WORDS[@]:1:COMP_CWORD-1}" "$word" 2>/dev/null)

    COMPREPLY=()
    if [ "${candidates[0]-}" = "__files__" ]; then
        compopt -o filenames 2>/dev/null || true
        while IFS= read -r line; do
            COMPREPLY+=("$line")
        done < <(compgen -f -- "$cur")
        return 0
    fi
    local candidate
    for candidate in "${candidates[@]}"; do
        # Preset names may hold spaces: quoted as the shell reads them.
        COMPREPLY+=("$(printf '%q' "$candidate")")
    done
    return 0
}
complete -F _lumora_settings lumora-settings
