#!/usr/bin/env bash
# Makes the Debian packages of the build with cpack, checks what each holds
# and depends on, unpacks them into an empty root and uses that root alone:
# a program built with pkg-config against the -dev package, and the tool of
# the lumora-settings package over the library of the runtime package.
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
runtime="$(package liblumora-capture-settings0)"
dev="$(package liblumora-capture-settings-dev)"
tool="$(package lumora-settings)"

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
same_version="liblumora-capture-settings0 (= $deb_version)"
depends "$runtime" libqt5core5a
depends "$runtime" libqt5gui5
depends "$runtime" libstdc++6
depends "$dev" liblumora-capture-settings0 "$same_version"
depends "$dev" qtbase5-dev
depends "$dev" libboost-dev
depends "$tool" liblumora-capture-settings0 "$same_version"
depends "$tool" libqt5core5a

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
holds "$runtime" "^(${libdir}libLumoraCaptureSettings\.so\.[0-9.]+|$(doc liblumora-capture-settings0))$" \
    "^${libdir}libLumoraCaptureSettings\.so\.0$" "^${libdir}libLumoraCaptureSettings\.so\.${version//./\\.}$" \
    "/liblumora-capture-settings0/copyright$" "/liblumora-capture-settings0/changelog\.Debian\.gz$"
holds "$dev" \
    "^(\./usr/include/Lumora/.*\.h|${libdir}(libLumoraCaptureSettings\.so|cmake/LumoraCaptureSettings/[^/]+\.cmake|pkgconfig/lumora-capture-settings\.pc)|$(doc liblumora-capture-settings-dev)|\./usr/share/lintian/overrides/liblumora-capture-settings-dev)$" \
    "/libLumoraCaptureSettings\.so$" "/pkgconfig/lumora-capture-settings\.pc$" \
    "/LumoraCaptureSettingsConfig\.cmake$" "^\./usr/include/Lumora/LumoraCaptureSettings\.h$" \
    "^\./usr/include/Lumora/LumoraExport\.h$" "^\./usr/include/Lumora/stores/CaptureVideoSettings\.h$" \
    "/liblumora-capture-settings-dev/copyright$"
completions='share/(bash-completion/completions/lumora-settings|zsh/vendor-completions/_lumora-settings|fish/vendor_completions\.d/lumora-settings\.fish)'
holds "$tool" "^(\./usr/(bin/lumora-settings|share/man/man1/lumora-settings\.1\.gz|$completions)|$(doc lumora-settings))$" \
    '^\./usr/bin/lumora-settings$' '^\./usr/share/man/man1/lumora-settings\.1\.gz$' \
    "/lumora-settings/copyright$" '^\./usr/share/bash-completion/completions/lumora-settings$' \
    '^\./usr/share/zsh/vendor-completions/_lumora-settings$' \
    '^\./usr/share/fish/vendor_completions\.d/lumora-settings\.fish$'

# Packages built against the library depend on the runtime package.
dpkg-deb -I "$runtime" shlibs 2>/dev/null | grep -qx "libLumoraCaptureSettings 0 liblumora-capture-settings0 .*" ||
    fail "$(basename "$runtime") has no shlibs entry for libLumoraCaptureSettings.so.0"

root="$work/root"
for deb in "$runtime" "$dev" "$tool"; do
    dpkg -x "$deb" "$root" || fail "dpkg -x $deb failed"
done
pc="$(find "$root" -name lumora-capture-settings.pc)"
lib="$(find "$root" -name libLumoraCaptureSettings.so.0)"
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
