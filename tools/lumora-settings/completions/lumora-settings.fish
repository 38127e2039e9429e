# fish completion of lumora-settings. The tool itself says what fits the
# word being completed (its hidden command "__complete"): commands, options,
# keys, stores, accepted values, preset and backup names. Installed into
# share/fish/vendor_completions.d.

function __lumora_settings_complete
    set -l tokens (commandline -opc)
    set -l current (commandline -ct)
    set -l candidates ($tokens[1] __complete $tokens[2..-1] "$current" 2>/dev/null)
    if test "$candidates[1]" = __files__
        __fish_complete_path "$current"
        return
    end
    printf '%s\n' $candidates
end

complete -c lumora-settings -f -a '(__lumora_settings_complete)'
