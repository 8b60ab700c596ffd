# Thin wrapper around CMake. `make run` builds and starts the program,
# `make test` builds and runs every test. The project's own builds treat
# warnings as errors (DOMAVEX_WERROR); a plain cmake configure and the
# package build do not.
BUILD ?= build
ASAN_BUILD ?= build-asan
PACKAGE_BUILD ?= build-package
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test test-asan bench clean install package screenshots fuzz-smoke

all: build

$(BUILD)/CMakeCache.txt:
	@command -v cmake >/dev/null || { echo "DOMAVEX needs cmake: sudo apt-get install cmake"; exit 1; }
	@command -v g++ >/dev/null || { echo "DOMAVEX needs g++: sudo apt-get install g++"; exit 1; }
	cmake -S . -B $(BUILD) -DDOMAVEX_WERROR=ON

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Builds only what the program needs and starts it here, so that a name
# typed without a folder is taken here; the help file is found beside the
# executable.
run: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target domavex helpfile
	$(BUILD)/domavex

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) -DDOMAVEX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DDOMAVEX_WERROR=ON

test-asan: $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Any PREFIX, without configuring again: the programs find their help file
# relative to themselves. The tests are not built for it.
install: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target shipped
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

# A Debian package for /usr, from a build folder of its own, without the
# tests. A packager sets the Maintainer field once with
# cmake -B $(PACKAGE_BUILD) -DDOMAVEX_MAINTAINER="Name <address>".
package:
	@command -v dpkg-deb >/dev/null || { echo "make package needs dpkg-deb: sudo apt-get install dpkg"; exit 1; }
	@command -v dpkg-shlibdeps >/dev/null || { echo "make package needs dpkg-shlibdeps: sudo apt-get install dpkg-dev"; exit 1; }
	cmake -S . -B $(PACKAGE_BUILD) -DBUILD_TESTING=OFF
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB

# The real program on the scripted terminal, its screens rendered by ansilove.
screenshots: build
	@command -v ansilove >/dev/null || { echo "make screenshots needs ansilove: sudo apt-get install ansilove"; exit 1; }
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
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DDOMAVEX_BENCH=ON -DBUILD_TESTING=OFF -DDOMAVEX_WERROR=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target domavex_bench
	cd $(BENCH_BUILD) && ./bench/domavex_bench

# The libFuzzer targets, built by clang with the sanitizers, each run for
# FUZZ_SECONDS from its seed inputs; any finding fails.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = fuzz_header fuzz_help fuzz_program
fuzz-smoke:
	@command -v clang++-14 >/dev/null || { echo "make fuzz-smoke needs clang 14 and libFuzzer: sudo apt-get install clang-14 libclang-rt-14-dev"; exit 1; }
	@test -f "$$(clang++-14 -print-resource-dir)/lib/linux/libclang_rt.fuzzer-$$(uname -m).a" || \
	  { echo "make fuzz-smoke needs libFuzzer: sudo apt-get install libclang-rt-14-dev"; exit 1; }
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++-14 -DDOMAVEX_FUZZ=ON -DBUILD_TESTING=OFF -DDOMAVEX_SANITIZE=ON -DDOMAVEX_WERROR=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS)
	fuzz/smoke.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# Every C++ file in the project's style; the test suite checks that it is.
.PHONY: format
format:
	tools/format.sh

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(PACKAGE_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)
