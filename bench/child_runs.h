// What every comparison beside cp needs: generated source files, warm
// caches, and programs run as fresh child processes whose wall time and
// peak memory (ru_maxrss) are measured.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace domavex::bench {

namespace fs = std::filesystem;

// $DOMAVEX_BENCH_DIR, or ./bench-data; the generated files stay there.
fs::path DataDir();
// Pseudo-random bytes, so that nothing on the way can compress them.
void WriteRandomFile(const fs::path& path, int64_t size, uint64_t seed);
// Writes size bytes to a new file at path in blocks of the conversion's
// size, its space reserved first as the conversion reserves it: the
// least any conversion into that file can cost. 0, or 1 on a failure.
int WriteOnly(const fs::path& path, int64_t size);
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

// One program of a comparison: its name in the counters and its argv, and
// what is made ready before each of its runs, untimed (a tree for it to
// convert in place, say). A side that is not one child's whole run (a
// program driven through a terminal) times itself instead: timed, when
// given, stands for the child and its argv.
struct Side {
  std::string name;
  std::vector<std::string> argv;
  std::function<void()> prepare = {};
  std::function<ChildRun()> timed = {};
};

// One side's times over another's, shown as <name>_median_ratio and
// <name>_min_ratio.
struct Ratio {
  std::string name;
  size_t over;
  size_t under;
};

// Where the programs of a comparison run and what they write: target is
// removed before each run (and made again empty when targetIsFolder),
// and each program runs in folder.
struct Scene {
  fs::path target;
  bool targetIsFolder = false;
  fs::path folder = ".";
};

// Every iteration runs each side once, in an order shuffled anew (memory
// left idle for a while is slow to take again here, so whoever came
// second in a fixed order would gain); one untimed round first warms the
// programs. Sets each side's figures, the ratios asked for (by default
// ours, the first side, beside each other one, named after that one), and
// the load average before and after (load_before, load_after), which the
// figures are to be read beside.
void CompareInShuffledOrder(benchmark::State& state, const std::vector<Side>& sides, int64_t size,
                            const Scene& scene, std::vector<Ratio> ratios = {});

}  // namespace domavex::bench
