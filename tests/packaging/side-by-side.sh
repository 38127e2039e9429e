#!/usr/bin/env bash
# The Qt 5 and the Qt 6 build installed into one prefix, as their runtime
# and development packages are installed together: the two install no file
# in common, and a consumer built against each package (find_package, then
# pkg-config) runs over its own library and its own Qt.
#
#   side-by-side.sh QT5_BUILD_DIR QT6_BUILD_DIR CONSUMER_DIR WORK_DIR VERSION GENERATOR
set -euo pipefail
source "$(dirname "$0")/common.sh"
[ $# -eq 6 ] || fail "usage: side-by-side.sh QT5_BUILD_DIR QT6_BUILD_DIR CONSUMER_DIR WORK_DIR VERSION GENERATOR"
qt5_build="$1" qt6_build="$2" consumer="$3" work="$4" version="$5" generator="$6"
need cmake pkg-config ldd "${CXX:-g++}"

# builds_for BUILD MAJOR: BUILD is a build folder of Qt MAJOR with its
# library built.
builds_for() {
    grep -qx "LUMORA_QT_MAJOR:STRING=$2" "$1/CMakeCache.txt" 2>/dev/null
}
if ! builds_for "$qt5_build" 5 || ! find "$qt5_build/src" -maxdepth 1 -name 'libLumoraCaptureSettings.so.0' | grep -q .; then
    echo "$test_name: skipped: $qt5_build is no built Qt 5 build of this tree (make build)" >&2
    exit 77
fi
builds_for "$qt6_build" 6 || fail "$qt6_build is no Qt 6 build"

rm -rf "$work"
mkdir -p "$work"

# Each build's library and development files (what its runtime and -dev
# packages hold), first into a prefix of their own, to compare them.
for major in 5 6; do
    build="$qt5_build"
    [ "$major" = 5 ] || build="$qt6_build"
    for component in runtime development; do
        run "$work/install-$major-$component.log" \
            cmake --install "$build" --prefix "$work/qt$major" --component "$component"
    done
    (cd "$work/qt$major" && find . ! -type d | sort) >"$work/qt$major.files"
    [ -s "$work/qt$major.files" ] || fail "the Qt $major build installs no file"
done
common="$(comm -12 "$work/qt5.files" "$work/qt6.files")"
[ -z "$common" ] || fail "the Qt 5 and Qt 6 builds both install: $(tr '\n' ' ' <<<"$common")"

# Then both into one prefix, used as installed.
prefix="$work/prefix"
mkdir -p "$prefix"
cp -a "$work/qt5/." "$work/qt6/." "$prefix/"

for major in 5 6; do
    lumora_names "$major"
    consume_cmake "$prefix" "$consumer" "$work/consumer-cmake-qt$major" "$generator"
    pc="$(find "$prefix" -name "$pc_name.pc")"
    lib="$(find "$prefix" -name "lib$lib_name.so.0")"
    [ -n "$pc" ] && [ -n "$lib" ] || fail "the prefix holds no $pc_name.pc or lib$lib_name.so.0"
    consume "$(dirname "$pc")" "$(dirname "$lib")" "$consumer" "$work/consumer-pkg-config-qt$major" "$version"
done
echo "$test_name: passed ($(wc -l <"$work/qt5.files") and $(wc -l <"$work/qt6.files") files, none in common)"
