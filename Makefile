# Thin wrapper around CMake. `make run` builds and starts the program,
# `make test` builds and runs every test.
BUILD ?= build
ASAN_BUILD ?= build-asan
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test test-asan bench clean

all: build

$(BUILD)/CMakeCache.txt:
	@command -v cmake >/dev/null || { echo "DOMAVEX needs cmake: sudo apt-get install cmake"; exit 1; }
	@command -v g++ >/dev/null || { echo "DOMAVEX needs g++: sudo apt-get install g++"; exit 1; }
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Runs in the build folder so that the freshly compiled help file is found.
run: build
	cd $(BUILD) && ./domavex

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) -DDOMAVEX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug

test-asan: $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Release build of its own; the generated files (64 MiB and 1 GiB) stay in
# $(BENCH_BUILD)/bench-data for the next run.
BENCH_BUILD ?= build-bench
bench:
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DDOMAVEX_BENCH=ON -DDOMAVEX_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target domavex_bench
	cd $(BENCH_BUILD) && ./bench/domavex_bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD)
