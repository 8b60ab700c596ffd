// zul beside cp: one large file (beside writing its target's bytes alone
// too), many small files in one call each into a fresh folder, a tree of
// them walked by zul -r, with one job and with its default number, and
// copied by cp -r, a tree ten times larger for the peak memory, and the
// tree converted in place with --remove. Each comparison runs its sides in
// shuffled order.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_runs.h"
#include "loop_ext4.h"

namespace {

namespace fs = std::filesystem;
using namespace domavex::bench;

constexpr int kSmallFiles = 10'000;
constexpr int64_t kSmallSize = 4096;
constexpr int kTreeFolders = 100;
constexpr int kLargeTreeFiles = 100'000;
constexpr int64_t kZulHeaderSize = 80;
// What each comparison is to stay within (zul's median over cp's), shown
// beside its ratio.
constexpr double kSmallFilesLimit = 1.0;
constexpr double kTreeLimit = 0.4;
constexpr double kTreeOneJobLimit = 1.25;
// The large file: zul's fastest run beside cp's (cp_min_ratio), its runs
// beside those that write the target's bytes alone (write_only_min_ratio
// and write_only_median_ratio), and its peak memory.
constexpr double kLargeFileLimit = 0.5;
constexpr double kLargeFileWriteOnlyLimit = 1.3;
constexpr double kPeakLimitMiB = 16;
// The tree with --remove: its median beside that of the conversion in
// place followed by one sync (then_sync_median_ratio).
constexpr double kRemoveTreeThenSyncLimit = 1.5;
// ... and its fastest run beside ccrypt -r's (ccrypt_min_ratio).
constexpr double kRemoveTreeCcryptLimit = 0.45;

void BM_ZulEncryptVersusCpAndWriteOnly(benchmark::State& state) {
  const int64_t size = state.range(0) << 20;
  const fs::path source = SourceFile(size);
  const fs::path target = DataDir() / "target.zul";
  WarmUp(source);
  const std::string self = fs::canonical("/proc/self/exe").string();
  CompareInShuffledOrder(
      state,
      {{"zul", {ZUL_PROGRAM, "encrypt", "-f", "-o", target.string(), source.string()}},
       {"cp", {"/bin/cp", source.string(), target.string()}},
       {"write_only",
        {self, "--write-only", target.string(), std::to_string(size + kZulHeaderSize)}}},
      size, {target});
  state.counters["cp_min_ratio_limit"] = kLargeFileLimit;
  state.counters["write_only_ratio_limit"] = kLargeFileWriteOnlyLimit;
  state.counters["zul_peak_limit_MiB"] = kPeakLimitMiB;
}

// The small files, made once; the names are given relative to their folder.
std::vector<std::string> SmallFiles(const fs::path& folder) {
  fs::create_directories(folder);
  std::vector<std::string> names;
  for (int i = 0; i < kSmallFiles; ++i) {
    // Appended, not "f" + ..., which GCC 12 mistakes for an overlapping copy.
    std::string name(1, 'f');
    name += std::to_string(i);
    if (!fs::exists(folder / name) || fs::file_size(folder / name) != kSmallSize) {
      WriteRandomFile(folder / name, kSmallSize, static_cast<uint64_t>(i) + 1);
    }
    names.push_back(name);
  }
  return names;
}

void BM_ZulSmallFilesVersusCp(benchmark::State& state) {
  const fs::path folder = DataDir() / "small";
  const std::vector<std::string> names = SmallFiles(folder);
  for (const auto& name : names) WarmUp(folder / name);
  const fs::path target = DataDir() / "small-target";
  std::vector<std::string> zul = {ZUL_PROGRAM, "encrypt", "-o", target.string()};
  std::vector<std::string> cp = {"/bin/cp", "-t", target.string()};
  zul.insert(zul.end(), names.begin(), names.end());
  cp.insert(cp.end(), names.begin(), names.end());
  CompareInShuffledOrder(state, {{"zul", zul}, {"cp", cp}}, kSmallFiles * kSmallSize,
                         {target, true, folder});
  state.counters["cp_ratio_limit"] = kSmallFilesLimit;
}

// Files of kSmallSize, files / kTreeFolders to a folder, in a tree made
// once and read once more, so that every run finds them in memory.
fs::path SmallTree(const fs::path& root, int files) {
  for (int folder = 0; folder < kTreeFolders; ++folder) {
    std::string folderName(1, 'd');
    folderName += std::to_string(folder);
    const fs::path here = root / folderName;
    fs::create_directories(here);
    for (int i = 0; i < files / kTreeFolders; ++i) {
      // Appended, not "f" + ..., which GCC 12 mistakes for an overlapping copy.
      std::string name(1, 'f');
      name += std::to_string(i);
      if (!fs::exists(here / name) || fs::file_size(here / name) != kSmallSize) {
        WriteRandomFile(here / name, kSmallSize, static_cast<uint64_t>(folder * 1000 + i) + 1);
      }
    }
  }
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) WarmUp(entry.path());
  }
  return root;
}

// zul -r with its default number of jobs, with one, and cp -r, on the
// tree named; zul's ratios to cp (cp_median_ratio, j1_cp_median_ratio and
// their fastest runs) beside what each is to stay within.
void CompareTree(benchmark::State& state, const std::string& tree, int files) {
  SmallTree(DataDir() / tree, files);
  const fs::path target = DataDir() / (tree + "-target");
  CompareInShuffledOrder(
      state,
      {{"zul", {ZUL_PROGRAM, "encrypt", "-r", "-o", target.string(), tree}},
       {"zul_j1", {ZUL_PROGRAM, "encrypt", "-r", "-j", "1", "-o", target.string(), tree}},
       {"cp", {"/bin/cp", "-r", tree, target.string()}}},
      files * kSmallSize, {target, false, DataDir()}, {{"cp", 0, 2}, {"j1_cp", 1, 2}});
  state.counters["cp_ratio_limit"] = kTreeLimit;
  state.counters["j1_cp_ratio_limit"] = kTreeOneJobLimit;
}

void BM_ZulTreeVersusCp(benchmark::State& state) { CompareTree(state, "tree", kSmallFiles); }

// The peak memory of a run over ten times as many files (zul_peak_MiB and
// zul_j1_peak_MiB), beside what it is to stay within.
void BM_ZulLargeTreePeak(benchmark::State& state) {
  CompareTree(state, "tree-100k", kLargeTreeFiles);
  state.counters["zul_peak_limit_MiB"] = kPeakLimitMiB;
}

// The tree converted in place with --remove, each source gone once its
// target is on the disk, beside cp -r of it, beside a conversion of it in
// place that one sync then makes durable, beside its fair floor (that
// conversion and sync, then the sources deleted and one more sync: on a
// file system that discards freed blocks the deleting dominates, and no
// conversion that removes its sources can beat it) and beside ccrypt -r,
// which also replaces each file; each run gets a fresh copy of the tree
// first, untimed, whose writes are on the disk before the clock starts.
// All of it on a journaled ext4 of default options where one can be
// mounted (on_loop_ext4 is 1), otherwise in the benchmark's folder.
void BM_ZulRemoveTreeVersusCp(benchmark::State& state) {
  const fs::path tree = SmallTree(DataDir() / "tree", kSmallFiles);
  const auto loop = LoopExt4::MountIn(DataDir());
  const fs::path place = loop ? loop->Root() : DataDir();
  const fs::path copy = place / "remove-tree";
  const auto fresh = [&] {
    fs::remove_all(copy);
    fs::copy(tree, copy, fs::copy_options::recursive);
    for (const auto& entry : fs::recursive_directory_iterator(copy)) {
      if (entry.is_regular_file()) WarmUp(entry.path());
    }
  };
  const std::string zul = ZUL_PROGRAM;
  CompareInShuffledOrder(
      state,
      {{"remove", {zul, "encrypt", "-r", "--remove", copy.string()}, fresh},
       {"cp", {"/bin/cp", "-r", tree.string(), (place / "tree-target").string()}},
       {"then_sync",
        {"/bin/sh", "-c", "\"$0\" encrypt -r \"$1\" && sync", zul, copy.string()},
        fresh},
       {"floor",
        {"/bin/sh", "-c",
         "\"$0\" encrypt -r \"$1\" && sync && find \"$1\" -type f ! -name '*.zul' -delete && sync",
         zul, copy.string()},
        fresh},
       {"ccrypt", {"/usr/bin/ccrypt", "-e", "-r", "-f", "-K", "bench", copy.string()}, fresh}},
      kSmallFiles * kSmallSize, {place / "tree-target"},
      {{"cp", 0, 1}, {"then_sync", 0, 2}, {"floor", 0, 3}, {"ccrypt", 0, 4}});
  fs::remove_all(copy);
  fs::remove_all(place / "tree-target");
  state.counters["on_loop_ext4"] = loop ? 1 : 0;
  state.counters["then_sync_ratio_limit"] = kRemoveTreeThenSyncLimit;
  state.counters["ccrypt_min_ratio_limit"] = kRemoveTreeCcryptLimit;
}

BENCHMARK(BM_ZulEncryptVersusCpAndWriteOnly)
    ->Arg(1024)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZulSmallFilesVersusCp)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZulTreeVersusCp)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZulLargeTreePeak)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZulRemoveTreeVersusCp)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
