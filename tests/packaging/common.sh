# shellcheck shell=bash
# Shared by the packaging tests; sourced, not run.
#
# A failure ends the test with status 1 and a line naming the test and the
# reason. A program the test needs that is not installed ends it with
# status 77, which ctest reports as skipped (scripts/install-deps installs
# every one of them).

test_name="$(basename "$0" .sh)"

fail() {
    echo "$test_name: FAIL: $*" >&2
    exit 1
}

need() {
    local program
    for program in "$@"; do
        if ! command -v "$program" >/dev/null 2>&1; then
            echo "$test_name: skipped: $program is not installed (scripts/install-deps installs it)" >&2
            exit 77
        fi
    done
}

# run LOG COMMAND...: runs the command with its output in LOG, which is
# shown when the command fails.
run() {
    local log="$1"
    shift
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        fail "failed: $*"
    fi
}

# consume PKGCONFIG_DIR LIB_DIR CONSUMER_DIR OUT_DIR VERSION: builds the
# sources of the consumer project in CONSUMER_DIR with nothing but the
# compiler and what pkg-config says of lumora-capture-settings found in
# PKGCONFIG_DIR, runs the program over the library in LIB_DIR and checks
# that it loaded that very library.
consume() {
    local pc_dir="$1" lib_dir="$2" consumer="$3" out="$4" version="$5"
    local cxx="${CXX:-g++}"
    local flags found output

    export PKG_CONFIG_PATH="$pc_dir"
    found="$(pkg-config --modversion lumora-capture-settings 2>&1)" ||
        fail "pkg-config finds no lumora-capture-settings in $pc_dir: $found"
    [ "$found" = "$version" ] ||
        fail "$pc_dir/lumora-capture-settings.pc has version $found, the build $version"
    flags="$(pkg-config --cflags --libs lumora-capture-settings)"
    case "$flags" in
        *"-I$pc_dir/"*) ;;
        *) fail "the include folder pkg-config gives is not inside the installed tree of $pc_dir: $flags" ;;
    esac

    mkdir -p "$out"
    # shellcheck disable=SC2086 # the flags are words
    run "$out/compile.log" "$cxx" -std=c++17 -Wall -Wextra -Werror \
        "$consumer/main.cpp" "$consumer/DeprecatedIncludes.cpp" $flags -o "$out/consumer"

    local resolved
    resolved="$(LD_LIBRARY_PATH="$lib_dir" ldd "$out/consumer" | awk '/libLumoraCaptureSettings/ {print $3}')"
    [ "$(readlink -f "$resolved")" = "$(readlink -f "$lib_dir"/libLumoraCaptureSettings.so.0)" ] ||
        fail "the consumer loads libLumoraCaptureSettings from '$resolved', not from $lib_dir"

    output="$(LD_LIBRARY_PATH="$lib_dir" "$out/consumer" 2>&1)" ||
        fail "the consumer built with pkg-config failed: $output"
    [ "$output" = "mode 1, stream write mode 2" ] ||
        fail "the consumer built with pkg-config printed '$output'"
}

# check_tool_runs_alone PREFIX LIB_DIR VERSION: PREFIX/bin/lumora-settings,
# run with LD_LIBRARY_PATH unset, loads the library in LIB_DIR through a run
# path relative to its own folder ($ORIGIN), and works.
check_tool_runs_alone() {
    local prefix="$1" lib_dir="$2" version="$3"
    local tool="$prefix/bin/lumora-settings" runpath resolved output
    need readelf
    runpath="$(readelf -d "$tool" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p')"
    case "$runpath" in
        '$ORIGIN/'*) ;;
        *) fail "$tool has the run path '$runpath', not one relative to \$ORIGIN" ;;
    esac
    resolved="$(env -u LD_LIBRARY_PATH ldd "$tool" | awk '/libLumoraCaptureSettings/ {print $3}')"
    [ "$(readlink -f "$resolved")" = "$(readlink -f "$lib_dir"/libLumoraCaptureSettings.so.0)" ] ||
        fail "$tool loads libLumoraCaptureSettings from '$resolved', not from $lib_dir"
    output="$(env -u LD_LIBRARY_PATH "$tool" --help 2>&1)" ||
        fail "$tool --help failed without LD_LIBRARY_PATH: $output"
    grep -q '^Usage: lumora-settings' <<<"$output" || fail "$tool --help printed: $output"
    output="$(env -u LD_LIBRARY_PATH "$tool" --version 2>&1)" ||
        fail "$tool --version failed without LD_LIBRARY_PATH: $output"
    [ "$output" = "lumora-settings $version" ] || fail "$tool says '$output' for --version"
}

# make_packages BUILD_DIR OUT_DIR: makes the Debian packages of the build
# with cpack into OUT_DIR (cpack reads the build folder and writes only
# there).
make_packages() {
    local build="$1" out="$2"
    need cpack dpkg-deb dpkg-shlibdeps file
    mkdir -p "$out"
    run "$out/cpack.log" cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out"
}

# consume_cmake PREFIX CONSUMER_DIR OUT_DIR GENERATOR: configures the
# consumer project in CONSUMER_DIR against the CMake package installed in
# PREFIX alone (find_package(LumoraCaptureSettings), then the target
# Lumora::CaptureSettings), builds it and runs it without LD_LIBRARY_PATH:
# it finds the library through its run path into PREFIX.
consume_cmake() {
    local prefix="$1" consumer="$2" out="$3" generator="$4" output
    need cmake
    run "$out.configure.log" cmake -S "$consumer" -B "$out" -G "$generator" \
        -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_BUILD_TYPE=Release
    grep -qF "LumoraCaptureSettings_DIR:PATH=$prefix/" "$out/CMakeCache.txt" ||
        fail "the consumer found another LumoraCaptureSettings package than the one in $prefix: $(grep '^LumoraCaptureSettings_DIR' "$out/CMakeCache.txt")"
    run "$out.build.log" cmake --build "$out"
    output="$(env -u LD_LIBRARY_PATH "$out/consumer" 2>&1)" ||
        fail "the consumer built with find_package failed: $output"
    [ "$output" = "mode 1, stream write mode 2" ] ||
        fail "the consumer built with find_package printed '$output'"
}
