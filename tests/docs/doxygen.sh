#!/usr/bin/env bash
# The API reference: Doxygen, with the configuration `make docs` uses, makes
# it without a single warning, with a page for every public header and none
# for an internal one (*_p.h). Exits 77 (skipped) when doxygen is missing.
#
#   doxygen.sh DOXYFILE SOURCE_DIR WORK_DIR
set -euo pipefail
test_name="$(basename "$0" .sh)"
fail() {
    echo "$test_name: FAIL: $*" >&2
    exit 1
}
[ $# -eq 3 ] || fail "usage: doxygen.sh DOXYFILE SOURCE_DIR WORK_DIR"
doxyfile="$1" source_dir="$2" work="$3"
if ! command -v doxygen >/dev/null 2>&1; then
    echo "$test_name: skipped: doxygen is not installed (scripts/install-deps installs it)" >&2
    exit 77
fi

rm -rf "$work"
mkdir -p "$work"
# The same configuration, written into this test's own folder.
status=0
{
    cat "$doxyfile"
    echo "OUTPUT_DIRECTORY = $work"
    echo "WARN_LOGFILE = $work/warnings.txt"
} | doxygen - >"$work/doxygen.log" 2>&1 || status=$?
if [ -s "$work/warnings.txt" ]; then
    cat "$work/warnings.txt" >&2
    fail "doxygen warns about the public headers or docs/ (above)"
fi
[ $status -eq 0 ] || { cat "$work/doxygen.log" >&2; fail "doxygen failed with status $status"; }

html="$work/html"
[ -f "$html/index.html" ] || fail "no $html/index.html"
while IFS= read -r header; do
    page="$html/$(basename "$header" .h)_8h.html"
    case "$header" in
        *_p.h) [ ! -e "$page" ] || fail "the internal header $header has a page in the reference" ;;
        *) [ -f "$page" ] || fail "the public header $header has no page in the reference" ;;
    esac
done < <(cd "$source_dir/src" && find . -name '*.h' | sed 's|^\./||')
echo "$test_name: passed"
