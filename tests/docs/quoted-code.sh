#!/usr/bin/env bash
# A guide's quotes of real code must stay true: a code block that says where
# it comes from, with "<!-- quoted from FILE -->" on the line before its
# opening fence, must appear in FILE (relative to SOURCE_DIR) line for line,
# as one run of whole lines. A C++ block without that line fails, so that no
# C++ code of a guide is left unchecked.
#
#   quoted-code.sh SOURCE_DIR GUIDE...
set -euo pipefail
test_name="$(basename "$0" .sh)"
fail() {
    echo "$test_name: FAIL: $*" >&2
    exit 1
}
[ $# -ge 2 ] || fail "usage: quoted-code.sh SOURCE_DIR GUIDE..."
source_dir="$1"
shift

quotes=0
for guide in "$@"; do
    [ -f "$guide" ] || fail "$guide does not exist"
    number=0 from="" marker=0 in_block=0 block="" language="" start=0
    while IFS= read -r line || [ -n "$line" ]; do
        number=$((number + 1))
        if [ $in_block -eq 0 ]; then
            if [[ $line =~ ^\<!--\ quoted\ from\ ([^ ]+)\ --\>$ ]]; then
                from="${BASH_REMATCH[1]}" marker=$number
            elif [[ $line =~ ^\`\`\`(.*)$ ]]; then
                in_block=1 language="${BASH_REMATCH[1]}" block="" start=$number
            elif [ -n "$from" ]; then
                fail "$guide:$marker: \"quoted from $from\" is not followed by a code block"
            fi
            continue
        fi
        if [ "$line" != '```' ]; then
            block+="$line"$'\n'
            continue
        fi
        in_block=0
        if [ -n "$from" ]; then
            [ -f "$source_dir/$from" ] || fail "$guide:$marker: $from does not exist"
            content=$'\n'"$(cat "$source_dir/$from")"$'\n'
            [[ $content == *$'\n'"$block"* ]] ||
                fail "$guide:$start: the code block is not in $from as it stands (quote it again from the file)"
            quotes=$((quotes + 1))
        elif [ "$language" = cpp ]; then
            fail "$guide:$start: a C++ block without a \"<!-- quoted from FILE -->\" line before it"
        fi
        from=""
    done <"$guide"
    [ $in_block -eq 0 ] || fail "$guide:$start: the code block is never closed"
    [ -z "$from" ] || fail "$guide:$marker: \"quoted from $from\" is not followed by a code block"
done
echo "$test_name: passed ($quotes quotes)"
