#!/usr/bin/env bash
# Makes the Debian packages of the build with cpack, checks what each holds
# and depends on, unpacks them into an empty root and uses that root alone:
# a program built with pkg-config against the -dev package, and the tool of
# the lumora-settings package over the library of the runtime package. The
# Qt 6 build's packages carry the suffix -qt6 and depend on Qt 6's (names in
# common.sh); its tool package takes the place of the Qt 5 one.
#
#   debian-packages.sh BUILD_DIR CONSUMER_DIR WORK_DIR VERSION
set -euo pipefail
source "$(dirname "$0")/common.sh"
[ $# -eq 4 ] || fail "usage: debian-packages.sh BUILD_DIR CONSUMER_DIR WORK_DIR VERSION"
build="$1" consumer="$2" work="$3" version="$4"
need cpack dpkg-deb dpkg dpkg-shlibdeps file pkg-config ldd "${CXX:-g++}"

rm -rf "$work"
mkdir -p "$work"
make_packages "$build" "$work/packages"

# package NAME: the one .deb of that package.
package() {
    local files=("$work/packages/$1"_*.deb)
    [ ${#files[@]} -eq 1 ] && [ -f "${files[0]}" ] ||
        fail "cpack made no single $1 package: $(cd "$work/packages" && ls ./*.deb 2>/dev/null | tr '\n' ' ')"
    echo "${files[0]}"
}
runtime="$(package "$runtime_package")"
dev="$(package "$dev_package")"
tool="$(package "$tool_package")"
debs=("$work/packages"/*.deb)
[ ${#debs[@]} -eq 3 ] || fail "cpack made ${#debs[@]} packages, not 3: $(cd "$work/packages" && ls ./*.deb | tr '\n' ' ')"

deb_version="$(dpkg-deb -f "$runtime" Version)"
[[ $deb_version == "$version"-* ]] || fail "$runtime has version $deb_version, the build $version"

# depends DEB NAME [ITEM]: the package depends on NAME (exactly as ITEM, if given).
depends() {
    local deb="$1" name="$2" item="${3:-}" found
    found="$(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | sed 's/^ *//;s/ *$//' |
        awk -v name="$name" '$1 == name')"
    [ -n "$found" ] || fail "$(basename "$deb") does not depend on $name: $(dpkg-deb -f "$deb" Depends)"
    if [ -n "$item" ] && ! grep -qxF -- "$item" <<<"$found"; then
        fail "$(basename "$deb") depends on '$found', not on '$item'"
    fi
}
# depends_not DEB PATTERN: no dependency of the package matches PATTERN.
depends_not() {
    local deb="$1" pattern="$2" found
    found="$(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | sed 's/^ *//' | grep -E -- "$pattern" || true)"
    [ -z "$found" ] || fail "$(basename "$deb") depends on $found"
}
same_version="$runtime_package (= $deb_version)"
for qt in $qt_packages; do
    depends "$runtime" "$qt"
done
depends "$runtime" libstdc++6
depends "$dev" "$runtime_package" "$same_version"
depends "$dev" "$qt_dev_package"
depends "$dev" libboost-dev
depends "$tool" "$runtime_package" "$same_version"
depends "$tool" "${qt_packages%% *}"
# Nothing of the other Qt major.
for deb in "$runtime" "$dev" "$tool"; do
    if [ "$qt_major" = 6 ]; then
        depends_not "$deb" '^(libqt5|qtbase5|liblumora-capture-settings(0|-dev)( |$))'
    else
        depends_not "$deb" '^(libqt6|qt6-|liblumora-capture-settings-qt6)'
    fi
done
# The Qt 6 tool installs the same files as the Qt 5 one and takes its place.
if [ "$qt_major" = 6 ]; then
    for field in Conflicts Replaces Provides; do
        [ "$(dpkg-deb -f "$tool" "$field")" = lumora-settings ] ||
            fail "$(basename "$tool") has $field '$(dpkg-deb -f "$tool" "$field")', not lumora-settings"
    done
else
    for field in Conflicts Replaces Provides; do
        [ -z "$(dpkg-deb -f "$tool" "$field")" ] ||
            fail "$(basename "$tool") has $field '$(dpkg-deb -f "$tool" "$field")'"
    done
fi

# holds DEB PATTERN REQUIRED...: every file of the package matches the
# extended regular expression PATTERN, and each REQUIRED pattern matches one.
holds() {
    local deb="$1" pattern="$2" files stray required
    shift 2
    files="$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$')"
    stray="$(grep -Ev -- "$pattern" <<<"$files" || true)"
    [ -z "$stray" ] || fail "$(basename "$deb") holds files of another package or of none: $stray"
    for required in "$@"; do
        grep -Eq -- "$required" <<<"$files" || fail "$(basename "$deb") holds no file matching $required"
    done
}
libdir='\./usr/lib/([^/]+/)?'
# doc NAME: the files Debian asks of every package, in its doc folder.
doc() { echo "\./usr/share/doc/$1/(copyright|changelog\.Debian\.gz)"; }
# The translations' .qm files, in a folder of the build's own name.
translations="\./usr/share/$pc_name/translations"
holds "$runtime" "^(${libdir}lib$lib_name\.so\.[0-9.]+|$translations/lumora-capture-settings_[a-z_A-Z]+\.qm|$(doc "$runtime_package"))$" \
    "^${libdir}lib$lib_name\.so\.0$" "^${libdir}lib$lib_name\.so\.${version//./\\.}$" \
    "^$translations/lumora-capture-settings_de\.qm$" \
    "/$runtime_package/copyright$" "/$runtime_package/changelog\.Debian\.gz$"
includes="\./usr/$include_root/Lumora"
holds "$dev" \
    "^($includes/.*\.h|${libdir}(lib$lib_name\.so|cmake/$cmake_package/[^/]+\.cmake|pkgconfig/$pc_name\.pc)|$(doc "$dev_package")|\./usr/share/lintian/overrides/$dev_package)$" \
    "/lib$lib_name\.so$" "/pkgconfig/$pc_name\.pc$" \
    "/cmake/$cmake_package/${cmake_package}Config\.cmake$" "^$includes/LumoraCaptureSettings\.h$" \
    "^$includes/LumoraExport\.h$" "^$includes/stores/CaptureVideoSettings\.h$" \
    "/$dev_package/copyright$" "^\./usr/share/lintian/overrides/$dev_package$"
completions='share/(bash-completion/completions/lumora-settings|zsh/vendor-completions/_lumora-settings|fish/vendor_completions\.d/lumora-settings\.fish)'
holds "$tool" "^(\./usr/(bin/lumora-settings|share/man/man1/lumora-settings\.1\.gz|$completions)|$(doc "$tool_package"))$" \
    '^\./usr/bin/lumora-settings$' '^\./usr/share/man/man1/lumora-settings\.1\.gz$' \
    "/$tool_package/copyright$" '^\./usr/share/bash-completion/completions/lumora-settings$' \
    '^\./usr/share/zsh/vendor-completions/_lumora-settings$' \
    '^\./usr/share/fish/vendor_completions\.d/lumora-settings\.fish$'

# Packages built against the library depend on the runtime package.
dpkg-deb -I "$runtime" shlibs 2>/dev/null | grep -qx "lib$lib_name 0 $runtime_package .*" ||
    fail "$(basename "$runtime") has no shlibs entry for lib$lib_name.so.0: $(dpkg-deb -I "$runtime" shlibs 2>&1)"

root="$work/root"
for deb in "$runtime" "$dev" "$tool"; do
    dpkg -x "$deb" "$root" || fail "dpkg -x $deb failed"
done
pc="$(find "$root" -name "$pc_name.pc")"
lib="$(find "$root" -name "lib$lib_name.so.0")"
consume "$(dirname "$pc")" "$(dirname "$lib")" "$consumer" "$work/consumer" "$version"

# The packaged tool, over the packaged library, on a settings file of its own.
settings="$work/settings.ini"
export LD_LIBRARY_PATH
LD_LIBRARY_PATH="$(dirname "$lib")"
output="$("$root/usr/bin/lumora-settings" --version 2>&1)" || fail "the packaged tool failed: $output"
[ "$output" = "lumora-settings $version" ] || fail "the packaged tool says '$output' for --version"
output="$("$root/usr/bin/lumora-settings" --file "$settings" set frame_rate 24 2>&1 &&
    "$root/usr/bin/lumora-settings" --file "$settings" get frame_rate 2>&1)" ||
    fail "the packaged tool failed to set and get frame_rate: $output"
[ "$(tail -1 <<<"$output")" = "24" ] || fail "the packaged tool read frame_rate back as '$output'"
echo "$test_name: passed ($(cd "$work/packages" && ls ./*.deb | sed 's|^\./||' | tr '\n' ' '))"
