#!/usr/bin/env bash
# Installs the build once into a fresh prefix with `cmake --install`, checks
# that every installed file belongs to a component (the Debian packages are
# made of those), that only the library's own files are installed and that
# the headers are exactly the public ones of src/, under include/Lumora/
# (include/LumoraQt6/Lumora/ for the Qt 6 build, whose library, CMake
# package and pkg-config file carry the suffix Qt6/-qt6, see common.sh).
# Then moves the tree and uses it where it lands: the consumer project built
# with the compiler and pkg-config alone,
#
#   g++ -std=c++17 main.cpp ... $(pkg-config --cflags --libs lumora-capture-settings)
#
# and with CMake through find_package(LumoraCaptureSettings), both with the
# headers included as <Lumora/...> and in the deprecated form; and the
# installed tool, run without LD_LIBRARY_PATH.
#
#   install.sh BUILD_DIR SOURCE_DIR CONSUMER_DIR WORK_DIR VERSION GENERATOR
set -euo pipefail
source "$(dirname "$0")/common.sh"
[ $# -eq 6 ] || fail "usage: install.sh BUILD_DIR SOURCE_DIR CONSUMER_DIR WORK_DIR VERSION GENERATOR"
build="$1" src="$2" consumer="$3" work="$4" version="$5" generator="$6"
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
    "^\./($include_root/Lumora/.*\.h|lib(/[^/]+)?/(lib$lib_name\.so(\.[0-9]+)*|cmake/$cmake_package/.*\.cmake|pkgconfig/$pc_name\.pc)|bin/lumora-settings|share/man/man1/lumora-settings\.1\.gz|share/$pc_name/translations/lumora-capture-settings_[a-z_A-Z]+\.qm|share/(bash-completion/completions/lumora-settings|zsh/vendor-completions/_lumora-settings|fish/vendor_completions\.d/lumora-settings\.fish))$" || true)"
[ -z "$unexpected" ] || fail "cmake --install installs files that are none of the library's: $unexpected"
[ -f "$prefix/share/$pc_name/translations/lumora-capture-settings_de.qm" ] ||
    fail "cmake --install installs no German translation into share/$pc_name/translations"
if [ -e "$prefix/bin/lumora-settings" ]; then
    for completion in bash-completion/completions/lumora-settings zsh/vendor-completions/_lumora-settings \
        fish/vendor_completions.d/lumora-settings.fish; do
        [ -s "$prefix/share/$completion" ] || fail "cmake --install installs no share/$completion"
    done
fi
if find "$prefix" -name '*_p.h' | grep -q .; then
    fail "a private header (*_p.h) was installed: $(find "$prefix" -name '*_p.h' | head -1)"
fi
# The headers: each public one of src/ in its layer's folder, and the
# generated export header, as regular files (no link into the build).
installed="$(cd "$prefix/$include_root/Lumora" && find . ! -type d | sort)"
public="$( (cd "$src" && find . -name '*.h' ! -name '*_p.h'; echo ./LumoraExport.h) | sort)"
[ "$installed" = "$public" ] ||
    fail "$include_root/Lumora/ does not hold exactly the public headers: $(diff <(echo "$public") <(echo "$installed") | grep '^[<>]' | tr '\n' ' ')"
if find "$prefix/include" -type l | grep -q .; then
    fail "include/ holds links: $(find "$prefix/include" -type l | head -3)"
fi

pc="$(find "$prefix" -name "$pc_name.pc")"
[ -n "$pc" ] || fail "no $pc_name.pc in $prefix"
lib="$(find "$prefix" -name "lib$lib_name.so.0")"
[ -n "$lib" ] || fail "no lib$lib_name.so.0 in $prefix"

# The .pc file finds its prefix from where it lies, the CMake package from
# where its files lie, and the tool finds the library through its run path
# relative to its own folder: move the tree, then use it.
moved="$work/moved"
mv "$prefix" "$moved"
moved_lib="$(dirname "${lib/#$prefix/$moved}")"
consume "$(dirname "${pc/#$prefix/$moved}")" "$moved_lib" "$consumer" "$work/consumer-pkg-config" "$version"
consume_cmake "$moved" "$consumer" "$work/consumer-cmake" "$generator"
if [ -e "$moved/bin/lumora-settings" ]; then
    check_tool_runs_alone "$moved" "$moved_lib" "$version"
fi
echo "$test_name: passed"
