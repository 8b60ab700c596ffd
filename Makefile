# Thin wrapper around CMake. `make run` builds and starts the program,
# `make test` builds and runs every test. Each command first makes sure the
# Debian packages it needs are installed (tools/ensure-packages, from the
# one list in tools/debian-packages) and configures its build folder only
# when it must (tools/configure-build). The project's own builds treat
# warnings as errors (DOMAVEX_WERROR); a plain cmake configure and the
# package build do not. The Debian package is debian/'s, built by
# debhelper (make package).
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
PACKAGE_BUILD ?= build-package
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# CMake's own make runs below this one; its folder changes say nothing new.
MAKEFLAGS += --no-print-directory

# The source folder, so that `make -f path/Makefile run` works from anywhere.
ROOT := $(patsubst %/,%,$(dir $(abspath $(lastword $(MAKEFILE_LIST)))))
ENSURE = $(ROOT)/tools/ensure-packages
CONFIGURE = $(ROOT)/tools/configure-build

.PHONY: all configure build run test test-asan test-tsan bench clean install package screenshots fuzz-smoke format

all: build

# The build folder as it stands, or, new, for the programs only: none of
# the test tools is looked for, nor gettext's (make run needs no catalogue).
configure:
	@$(ENSURE) "make $(or $(MAKECMDGOALS),configure)" build
	@$(CONFIGURE) $(BUILD) ANY -DDOMAVEX_WERROR=ON -DDOMAVEX_GETTEXT=OFF

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Builds only what the program needs and starts it here, so that a name
# typed without a folder is taken here; the help file is found beside the
# executable.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target domavex helpfile
	$(BUILD)/domavex

test:
	@$(ENSURE) "make test" build test
	@$(CONFIGURE) $(BUILD) ON -DDOMAVEX_WERROR=ON -DDOMAVEX_GETTEXT=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan:
	@$(ENSURE) "make test-asan" build test
	@$(CONFIGURE) $(ASAN_BUILD) ON -DDOMAVEX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DDOMAVEX_WERROR=ON -DDOMAVEX_GETTEXT=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(ROOT)/tests/leak-suppressions.txt:print_suppressions=0 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Every test again with ThreadSanitizer in the programs and the tests; a
# data race fails the test it shows in.
test-tsan:
	@$(ENSURE) "make test-tsan" build test
	@$(CONFIGURE) $(TSAN_BUILD) ON -DDOMAVEX_TSAN=ON -DCMAKE_BUILD_TYPE=Debug -DDOMAVEX_WERROR=ON -DDOMAVEX_GETTEXT=ON
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS)

# Any PREFIX: the programs find their help file and message catalogues
# relative to themselves. The tests are not built for it. The build folder
# is configured once more with the catalogues, which a folder made for
# make run leaves out, so that they are built and installed with the
# programs.
install:
	@$(ENSURE) "make install" build install
	@$(CONFIGURE) $(BUILD) ANY -DDOMAVEX_WERROR=ON
	@cmake $(BUILD) -DDOMAVEX_GETTEXT=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target shipped
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

# The Debian package as a packager builds it: dpkg-buildpackage (debian/,
# debhelper) in a copy of the tree, the suite inside unless
# DEB_BUILD_OPTIONS=nocheck; the .deb and its companions land in
# $(PACKAGE_BUILD). The copy leaves out what git ignores (build folders).
package:
	@$(ENSURE) "make package" build package
	rm -rf $(PACKAGE_BUILD)
	mkdir -p $(PACKAGE_BUILD)/source
	tar -C $(ROOT) --exclude-vcs --exclude-vcs-ignores -cf - . | tar -C $(PACKAGE_BUILD)/source -xf -
	cd $(PACKAGE_BUILD)/source && dpkg-buildpackage -us -uc -b -J$(JOBS)
	rm -rf $(PACKAGE_BUILD)/source
	@ls $(PACKAGE_BUILD)/*.deb

# The real program on the scripted terminal, its screens rendered by ansilove.
screenshots: configure
	@$(ENSURE) "make screenshots" screenshots
	cmake --build $(BUILD) -j $(JOBS) --target domavex_screenshots
	rm -rf $(BUILD)/screenshots
	$(BUILD)/tools/screenshots/domavex_screenshots $(BUILD)/screenshots \
	  $$(test -f $(BUILD)/hilfdoma && echo $(BUILD)/hilfdoma)
	mkdir -p doc/screenshots
	for bin in $(BUILD)/screenshots/*.bin; do \
	  ansilove -q -t bin -f 80x25 -c 80 -b 9 -i $$bin -o doc/screenshots/$$(basename $$bin .bin).png || exit 1; \
	done

# Release build of its own; the generated files (64 MiB and 1 GiB) stay in
# $(BENCH_BUILD)/bench-data for the next run.
BENCH_BUILD ?= build-bench
bench:
	@$(ENSURE) "make bench" build bench
	@$(CONFIGURE) $(BENCH_BUILD) OFF -DCMAKE_BUILD_TYPE=Release -DDOMAVEX_BENCH=ON -DDOMAVEX_WERROR=ON -DDOMAVEX_GETTEXT=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target domavex_bench
	cd $(BENCH_BUILD) && ./bench/domavex_bench

# The libFuzzer targets, built by clang with the sanitizers, each run for
# FUZZ_SECONDS from its seed inputs; any finding fails.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = fuzz_header fuzz_help fuzz_program
fuzz-smoke:
	@$(ENSURE) "make fuzz-smoke" build fuzz-smoke
	@$(CONFIGURE) $(FUZZ_BUILD) OFF -DCMAKE_CXX_COMPILER=clang++-14 -DDOMAVEX_FUZZ=ON -DDOMAVEX_SANITIZE=ON -DDOMAVEX_WERROR=ON -DDOMAVEX_GETTEXT=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS)
	fuzz/smoke.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# Every C++ file in the project's style; the test suite checks that it is.
format:
	tools/format.sh

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(PACKAGE_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)
