# Front door: `make test` and `make run` install what is missing, configure,
# build, then test or run.
#
# QT picks the Qt major: 5 (the default, Qt 5.15) or 6 (Qt 6.4 or later).
# Each major has build folders of its own, so that both builds live side by
# side: build/, build-sanitize/ and build-tsan/ for Qt 5, build-qt6/,
# build-sanitize-qt6/ and build-tsan-qt6/ for Qt 6 (`make test QT=6`).
QT ?= 5
ifeq ($(QT),5)
QT_DIR_SUFFIX :=
else ifeq ($(QT),6)
QT_DIR_SUFFIX := -qt6
else
$(error QT is "$(QT)"; it must be 5 or 6)
endif
BUILD_DIR ?= build$(QT_DIR_SUFFIX)
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=
SANITIZE_BUILD_DIR ?= build-sanitize$(QT_DIR_SUFFIX)
TSAN_BUILD_DIR ?= build-tsan$(QT_DIR_SUFFIX)
PREFIX ?= /usr/local
# The Qt 5 build folder, which the Qt 6 build's tests install or run beside
# their own (both packages in one prefix) where it is built.
QT5_BUILD_DIR ?= build
QT_CMAKE_ARGS := -DLUMORA_QT_MAJOR=$(QT)
ifeq ($(QT),6)
QT_CMAKE_ARGS += -DLUMORA_QT5_BUILD_DIR=$(abspath $(QT5_BUILD_DIR))
endif

# The sanitizer suite: every test again, built with AddressSanitizer (leaks
# included) and UndefinedBehaviorSanitizer. The first report stops the
# program, so the test fails. Leaks inside Qt's plugins are suppressed by
# scripts/lsan.supp; the project's own code is never suppressed.
SANITIZE_ENV = \
	ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:print_stacktrace=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:report_error_type=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0

# The ThreadSanitizer suite: the tests labelled "concurrency" (threads
# reading one settings manager beside a writer, processes writing one file),
# built with clang and -fsanitize=thread. Only those programs are built, so
# that it stays short. A report fails the test (exit code 66). Qt is not
# instrumented: scripts/tsan.supp names the reports inside Qt and glib, never
# the project's own code.
TSAN_ENV = \
	TSAN_OPTIONS=halt_on_error=1:exitcode=66:second_deadlock_stack=1:history_size=4:suppressions=$(CURDIR)/scripts/tsan.supp
# clang 14's ThreadSanitizer cannot place its shadow memory where a kernel
# with more address randomisation maps programs, so the suite runs without
# it where the machine lets a process turn it off.
TSAN_NO_ASLR := $(shell setarch $$(uname -m) -R true >/dev/null 2>&1 && echo setarch $$(uname -m) -R)

.PHONY: all deps configure build test run bench clean test-sanitize test-tsan install package docs

all: build

deps:
	./scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(QT_CMAKE_ARGS) $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

run: build
	BUILD_DIR=$(BUILD_DIR) ./scripts/run-main

test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DLUMORA_SANITIZE=ON -DLUMORA_QT_MAJOR=$(QT) $(CMAKE_ARGS)
	cmake --build $(SANITIZE_BUILD_DIR) -j $(JOBS)
	$(SANITIZE_ENV) ctest --test-dir $(SANITIZE_BUILD_DIR) --output-on-failure -j $(JOBS)

test-tsan: deps
	CC=clang CXX=clang++ cmake -S . -B $(TSAN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_CXX_COMPILER=clang++ -DLUMORA_TSAN=ON -DLUMORA_BUILD_TOOLS=OFF -DLUMORA_QT_MAJOR=$(QT) $(CMAKE_ARGS)
	cmake --build $(TSAN_BUILD_DIR) -j $(JOBS) --target lumora_concurrency_tests
	$(TSAN_ENV) $(TSAN_NO_ASLR) ctest --test-dir $(TSAN_BUILD_DIR) --output-on-failure -j $(JOBS) -L concurrency

bench: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMORA_BUILD_BENCHMARKS=ON $(QT_CMAKE_ARGS) $(CMAKE_ARGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)
	$(BUILD_DIR)/bench/lumora_bench

# The library, its headers, CMake and pkg-config files, the tool and its
# manual page under $(PREFIX). ldconfig (as root) lets the system find the
# new library at once.
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)
	@if [ -z "$${DESTDIR:-}" ] && [ "$$(id -u)" -eq 0 ] && command -v ldconfig >/dev/null; then ldconfig; fi

# Debian packages of the library, its development files and the tool, in
# $(BUILD_DIR)/packages/. The build is configured for /usr, so that the
# library goes into the multiarch folder (/usr/lib/<triplet>).
package: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_INSTALL_PREFIX=/usr $(QT_CMAKE_ARGS) $(CMAKE_ARGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cd $(BUILD_DIR) && cpack -G DEB -B packages
	@ls -1 $(BUILD_DIR)/packages/*.deb

# The API reference in $(BUILD_DIR)/docs/html/ (index.html), with the usage
# guide and the settings window's screenshot (settings-window.png, drawn
# offscreen); fails on any Doxygen warning.
docs: configure
	cmake --build $(BUILD_DIR) --target docs

# The build folders of the major QT picks (make clean QT=6 for Qt 6's).
clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_BUILD_DIR) $(TSAN_BUILD_DIR)
