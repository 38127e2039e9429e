#!/usr/bin/env bash
# Installs the build into a fresh prefix with `cmake --install`, checks that
# every installed file belongs to a component (the Debian packages are made
# of those) and that only the library's own files are installed, then builds
# and runs a program against the prefix with the compiler and pkg-config
# alone, and runs the installed tool without LD_LIBRARY_PATH:
#
#   g++ -std=c++17 consumer.cpp $(pkg-config --cflags --libs lumora-capture-settings)
#
#   install-pkg-config.sh BUILD_DIR CONSUMER_SOURCE WORK_DIR VERSION
set -euo pipefail
source "$(dirname "$0")/common.sh"
[ $# -eq 4 ] || fail "usage: install-pkg-config.sh BUILD_DIR CONSUMER_SOURCE WORK_DIR VERSION"
build="$1" source="$2" work="$3" version="$4"
need pkg-config ldd "${CXX:-g++}"

rm -rf "$work"
mkdir -p "$work"
prefix="$work/prefix"

# A rule without a component would land in "Unspecified", which no package holds.
run "$work/unspecified.log" cmake --install "$build" --prefix "$work/unspecified" --component Unspecified
if [ -d "$work/unspecified" ]; then
    fail "install rules without a component install: $(cd "$work/unspecified" && find . ! -type d | head -5)"
fi

run "$work/install.log" cmake --install "$build" --prefix "$prefix"
unexpected="$(cd "$prefix" && find . ! -type d | grep -Ev \
    '^\./(include/Lumora/.*\.h|lib(/[^/]+)?/(libLumoraCaptureSettings\.so(\.[0-9]+)*|cmake/LumoraCaptureSettings/.*\.cmake|pkgconfig/lumora-capture-settings\.pc)|bin/lumora-settings|share/man/man1/lumora-settings\.1\.gz|share/(bash-completion/completions/lumora-settings|zsh/vendor-completions/_lumora-settings|fish/vendor_completions\.d/lumora-settings\.fish))$' || true)"
[ -z "$unexpected" ] || fail "cmake --install installs files that are none of the library's: $unexpected"
if [ -e "$prefix/bin/lumora-settings" ]; then
    for completion in bash-completion/completions/lumora-settings zsh/vendor-completions/_lumora-settings \
        fish/vendor_completions.d/lumora-settings.fish; do
        [ -s "$prefix/share/$completion" ] || fail "cmake --install installs no share/$completion"
    done
fi
if find "$prefix" -name '*_p.h' | grep -q .; then
    fail "a private header (*_p.h) was installed: $(find "$prefix" -name '*_p.h' | head -1)"
fi

pc="$(find "$prefix" -name lumora-capture-settings.pc)"
[ -n "$pc" ] || fail "no lumora-capture-settings.pc in $prefix"
lib="$(find "$prefix" -name libLumoraCaptureSettings.so.0)"
[ -n "$lib" ] || fail "no libLumoraCaptureSettings.so.0 in $prefix"

# The .pc file finds its prefix from where it lies, and the tool finds the
# library through its run path relative to its own folder: move the tree,
# then use it.
mv "$prefix" "$work/moved"
moved_lib="$(dirname "${lib/#$prefix/$work/moved}")"
consume "$(dirname "${pc/#$prefix/$work/moved}")" "$moved_lib" "$source" "$work/consumer" "$version"
if [ -e "$work/moved/bin/lumora-settings" ]; then
    check_tool_runs_alone "$work/moved" "$moved_lib" "$version"
fi
echo "$test_name: passed"
