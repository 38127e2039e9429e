#!/usr/bin/env bash
# Makes the Debian packages of the build with cpack and checks them with
# lintian: the test fails on any error (E:), and shows the warnings.
# Deliberate departures are overridden, with their reason, in the packages'
# own lintian overrides (cmake/debian/).
#
#   lintian.sh BUILD_DIR WORK_DIR
set -euo pipefail
source "$(dirname "$0")/common.sh"
[ $# -eq 2 ] || fail "usage: lintian.sh BUILD_DIR WORK_DIR"
build="$1" work="$2"
need lintian

rm -rf "$work"
mkdir -p "$work"
make_packages "$build" "$work/packages"
debs=("$work/packages"/*.deb)
[ ${#debs[@]} -eq 3 ] && [ -f "${debs[0]}" ] ||
    fail "cpack made ${#debs[@]} packages, not 3: $(ls "$work/packages")"

status=0
# Root is warned about; the packages are only read.
lintian --tag-display-limit 0 --fail-on error "${debs[@]}" >"$work/lintian.log" 2>&1 || status=$?
errors="$(grep '^E: ' "$work/lintian.log" || true)"
if [ -n "$errors" ] || [ "$status" -ne 0 ]; then
    cat "$work/lintian.log" >&2
    fail "lintian reports errors (exit status $status): $(grep -c '^E: ' "$work/lintian.log" || true) errors"
fi
grep '^W: ' "$work/lintian.log" || true
echo "$test_name: passed ($(grep -c '^W: ' "$work/lintian.log" || true) warnings)"
