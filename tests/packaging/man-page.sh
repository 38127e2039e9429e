#!/usr/bin/env bash
# The manual page that help2man made from lumora-settings --help: groff reads
# it without a warning, man renders it, and it names every command the tool
# lists, the version of the build and no folder of the machine it was made on.
#
#   man-page.sh MAN_PAGE TOOL VERSION
set -euo pipefail
source "$(dirname "$0")/common.sh"
[ $# -eq 3 ] || fail "usage: man-page.sh MAN_PAGE TOOL VERSION"
page="$1" tool="$2" version="$3"
need help2man man groff

[ -s "$page" ] || fail "$page is missing or empty (was help2man installed after the build was configured? configure it again)"

warnings="$(groff -man -Tutf8 -ww -z "$page" 2>&1)"
[ -z "$warnings" ] || fail "groff warns about $page: $warnings"

rendered="$(MANWIDTH=200 man --no-hyphenation --no-justification -P cat -l "$page" 2>&1)" ||
    fail "man -l $page failed: $rendered"
for text in "NAME" "lumora-settings - read and change a user's Lumora capture settings" \
    "SYNOPSIS" "OPTIONS" "--file" "--json" "--version" "LUMORA_SETTINGS_FILE" "FILES" "EXAMPLES" \
    "lumora-settings $version"; do
    grep -qF -- "$text" <<<"$rendered" || fail "$page renders without \"$text\""
done

# Every command of the tool's help, as its first column gives it (the
# command's words and synopsis, such as "presets save NAME --mode movie|image").
commands="$("$tool" --help | sed -n '/^Commands:/,/^$/{/^  /{s/^  //;s/  .*//;p}}')"
[ -n "$commands" ] || fail "$tool --help lists no commands"
while IFS= read -r command; do
    grep -qF -- "$command" <<<"$rendered" || fail "$page does not list the command \"$command\""
done <<<"$commands"

# The help names the user's settings file; the page must say it for every user.
if grep -qF "/.config/Lumora" "$page"; then
    fail "$page names the settings file of the user who built it: $(grep -F /.config/Lumora "$page" | head -1)"
fi
echo "$test_name: passed ($(wc -l <<<"$commands") commands)"
