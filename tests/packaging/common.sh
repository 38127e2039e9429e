# shellcheck shell=bash
# Shared by the packaging tests; sourced, not run.
#
# A failure ends the test with status 1 and a line naming the test and the
# reason. A program the test needs that is not installed ends it with
# status 77, which ctest reports as skipped (scripts/install-deps installs
# every one of them).

test_name="$(basename "$0" .sh)"

# lumora_names MAJOR: the names the build for Qt MAJOR (5 or 6) installs
# and packages under. The Qt 6 build's carry a suffix of their own, so that
# both builds can be installed side by side; the Qt 5 names have none.
# shellcheck disable=SC2034 # the names are for the scripts that source this
lumora_names() {
    case "$1" in
        5)
            lib_name=LumoraCaptureSettings
            pc_name=lumora-capture-settings
            cmake_package=LumoraCaptureSettings
            include_root=include
            runtime_package=liblumora-capture-settings0
            dev_package=liblumora-capture-settings-dev
            tool_package=lumora-settings
            qt_packages="libqt5core5a libqt5gui5"
            qt_dev_package=qtbase5-dev
            qt_min=5.15
            ;;
        6)
            lib_name=LumoraCaptureSettingsQt6
            pc_name=lumora-capture-settings-qt6
            cmake_package=LumoraCaptureSettingsQt6
            include_root=include/LumoraQt6
            runtime_package=liblumora-capture-settings-qt6-0
            dev_package=liblumora-capture-settings-qt6-dev
            tool_package=lumora-settings-qt6
            qt_packages="libqt6core6 libqt6gui6"
            qt_dev_package=qt6-base-dev
            qt_min=6.4
            ;;
        *)
            echo "$test_name: FAIL: LUMORA_QT_MAJOR is '$1', not 5 or 6" >&2
            exit 1
            ;;
    esac
    qt_major="$1"
}
# The build under test; ctest sets LUMORA_QT_MAJOR.
lumora_names "${LUMORA_QT_MAJOR:-5}"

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

# loads PROGRAM LIB_DIR: PROGRAM, run with LD_LIBRARY_PATH=LIB_DIR (empty:
# unset), loads lib$lib_name.so.0 from LIB_DIR and the Qt of its own major
# ($qt_major), never the other one.
loads() {
    local program="$1" lib_dir="$2" libraries resolved other
    if [ -n "$lib_dir" ]; then
        libraries="$(LD_LIBRARY_PATH="$lib_dir" ldd "$program")"
    else
        libraries="$(env -u LD_LIBRARY_PATH ldd "$program")"
        lib_dir="$(dirname "$(awk -v lib="lib$lib_name.so.0" '$1 == lib {print $3}' <<<"$libraries")")"
    fi
    resolved="$(awk -v lib="lib$lib_name.so.0" '$1 == lib {print $3}' <<<"$libraries")"
    if [ -z "$resolved" ] || [ "$(readlink -f "$resolved")" != "$(readlink -f "$lib_dir/lib$lib_name.so.0")" ]; then
        fail "$program loads lib$lib_name.so.0 from '$resolved', not from $lib_dir"
    fi
    grep -q "libQt${qt_major}Core\.so\.${qt_major}" <<<"$libraries" ||
        fail "$program does not load Qt $qt_major's libQt${qt_major}Core: $libraries"
    other="$(grep -E 'libQt[0-9]Core|libLumoraCaptureSettings' <<<"$libraries" |
        grep -Ev "libQt${qt_major}Core|lib$lib_name\.so" || true)"
    [ -z "$other" ] || fail "$program loads a library of the other Qt major too: $other"
}

# consume PKGCONFIG_DIR LIB_DIR CONSUMER_DIR OUT_DIR VERSION: builds the
# sources of the consumer project in CONSUMER_DIR with nothing but the
# compiler and what pkg-config says of $pc_name found in PKGCONFIG_DIR
# alone, runs the program over the library in LIB_DIR and checks that it
# loaded that very library.
consume() {
    local pc_dir="$1" lib_dir="$2" consumer="$3" out="$4" version="$5"
    local cxx="${CXX:-g++}"
    local flags found output

    export PKG_CONFIG_PATH="$pc_dir"
    found="$(pkg-config --modversion "$pc_name" 2>&1)" ||
        fail "pkg-config finds no $pc_name in $pc_dir: $found"
    [ "$found" = "$version" ] ||
        fail "$pc_dir/$pc_name.pc has version $found, the build $version"
    flags="$(pkg-config --cflags --libs "$pc_name")"
    case "$flags" in
        *"-I$pc_dir/"*) ;;
        *) fail "the include folder pkg-config gives is not inside the installed tree of $pc_dir: $flags" ;;
    esac
    # Each build's headers in a folder of its own: include/ and
    # include/Lumora/ for Qt 5, include/LumoraQt6/ and include/LumoraQt6/Lumora/
    # for Qt 6.
    local includes
    includes="$(tr ' ' '\n' <<<"$flags" | grep -F -- "-I$pc_dir/" |
        sed -En 's|^-I.*/(include(/.*)?)$|\1|p' | sed 's|/$||' | sort -u | tr '\n' ' ')"
    [ "$includes" = "$(printf '%s\n' "$include_root" "$include_root/Lumora" | sort | tr '\n' ' ')" ] ||
        fail "$pc_name.pc puts '$includes' on the include path, not $include_root and $include_root/Lumora"
    case " $flags " in
        *" -l$lib_name "*) ;;
        *) fail "$pc_name.pc does not link -l$lib_name: $flags" ;;
    esac
    local qt_required
    qt_required="$(pkg-config --print-requires "$pc_name" | tr -d ' ' | sort | tr '\n' ' ')"
    [ "$qt_required" = "Qt${qt_major}Core>=$qt_min Qt${qt_major}Gui>=$qt_min " ] ||
        fail "$pc_name.pc requires '$qt_required'"

    mkdir -p "$out"
    # shellcheck disable=SC2086 # the flags are words
    run "$out/compile.log" "$cxx" -std=c++17 -Wall -Wextra -Werror \
        "$consumer/main.cpp" "$consumer/DeprecatedIncludes.cpp" $flags -o "$out/consumer"

    loads "$out/consumer" "$lib_dir"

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
    local tool="$prefix/bin/lumora-settings" runpath output
    need readelf
    runpath="$(readelf -d "$tool" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p')"
    case "$runpath" in
        '$ORIGIN/'*) ;;
        *) fail "$tool has the run path '$runpath', not one relative to \$ORIGIN" ;;
    esac
    [ "$(readlink -f "$(env -u LD_LIBRARY_PATH ldd "$tool" | awk -v lib="lib$lib_name.so.0" '$1 == lib {print $3}')")" = \
        "$(readlink -f "$lib_dir/lib$lib_name.so.0")" ] ||
        fail "$tool does not load lib$lib_name.so.0 from $lib_dir without LD_LIBRARY_PATH"
    loads "$tool" ""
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
# PREFIX alone (find_package($cmake_package), then the target
# Lumora::CaptureSettings), builds it and runs it without LD_LIBRARY_PATH:
# it finds the library through its run path into PREFIX.
consume_cmake() {
    local prefix="$1" consumer="$2" out="$3" generator="$4" output
    need cmake
    run "$out.configure.log" cmake -S "$consumer" -B "$out" -G "$generator" \
        -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_BUILD_TYPE=Release \
        -DLUMORA_PACKAGE="$cmake_package"
    grep -qF "${cmake_package}_DIR:PATH=$prefix/" "$out/CMakeCache.txt" ||
        fail "the consumer found another $cmake_package package than the one in $prefix: $(grep "^${cmake_package}_DIR" "$out/CMakeCache.txt")"
    grep -qE "^Qt${qt_major}_DIR:PATH=/" "$out/CMakeCache.txt" ||
        fail "finding $cmake_package found no Qt $qt_major: $(grep -E '^Qt[0-9]_DIR' "$out/CMakeCache.txt")"
    run "$out.build.log" cmake --build "$out"
    loads "$out/consumer" ""
    output="$(env -u LD_LIBRARY_PATH "$out/consumer" 2>&1)" ||
        fail "the consumer built with find_package failed: $output"
    [ "$output" = "mode 1, stream write mode 2" ] ||
        fail "the consumer built with find_package printed '$output'"
}
