// What every comparison beside cp needs: generated source files, warm
// caches, and programs run as fresh child processes whose wall time and
// peak memory (ru_maxrss) are measured.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace domavex::bench {

namespace fs = std::filesystem;

// $DOMAVEX_BENCH_DIR, or ./bench-data; the generated files stay there.
fs::path DataDir();
// Pseudo-random bytes, so that nothing on the way can compress them.
void WriteRandomFile(const fs::path& path, int64_t size, uint64_t seed);
fs::path SourceFile(int64_t size);
void WarmUp(const fs::path& path);

struct ChildRun {
  double seconds;
  double peakMiB;
};

// Runs argv in folder as a fresh process after target is gone (a file or
// a folder, made again empty when makeFolder) and earlier writes are on
// disk. A failing child ends the benchmark.
ChildRun RunChild(const std::vector<std::string>& argv, const fs::path& target,
                  bool makeFolder = false, const fs::path& folder = ".");

struct Timings {
  std::vector<double> seconds;
  double peakMiB = 0;
  void Add(const ChildRun& run);
  double Percentile(double p) const;
};

// MB/s (when size is given), fastest, median and slowest time, peak memory.
void Report(benchmark::State& state, const std::string& name, const Timings& t, int64_t size);

// One iteration runs both sides; the order changes every time so that
// neither always runs second, and one untimed pair first warms the
// programs. Sets median_ratio (ours / cp) and both sides' figures.
void CompareSideBySide(benchmark::State& state, const std::string& ours, const std::string& theirs,
                       int64_t size, const std::vector<std::string>& oursArgv,
                       const std::vector<std::string>& cpArgv, const fs::path& target,
                       bool targetIsFolder = false, const fs::path& folder = ".");

}  // namespace domavex::bench
