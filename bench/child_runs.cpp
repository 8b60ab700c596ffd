/*
 * Times commands run as child processes and turns the runs into benchmark counters. For each run
 * the old target is cleared, writes are flushed, and a child is forked and waited for; its figures
 * collect in one side's Timings, from which Report takes median and extremes after the loop. The
 * file helpers give callers a reusable source, already in the page cache.
 */
#include "child_runs.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace domavex::bench {

fs::path DataDir() {
  const char* dir = std::getenv("DOMAVEX_BENCH_DIR");
  fs::path path = dir ? dir : "bench-data";
  fs::create_directories(path);
  // Absolute, so that the name still holds in a child that has changed its folder.
  return fs::absolute(path);
}

void WriteRandomFile(const fs::path& path, int64_t size, uint64_t seed) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // At most 131072 words (1 MiB) per write; the added word covers sizes that are no multiple of 8.
  // For 4096 bytes the chunk has 513 words, and one write takes 4096 bytes of it.
  std::vector<uint64_t> chunk(static_cast<size_t>(std::min<int64_t>(size / 8 + 1, 1 << 17)));
  // The shifts and xors below turn zero into zero forever, so seed 0 is mixed with a nonzero
  // constant.
  uint64_t state = 0x9E3779B97F4A7C15u ^ seed;
  for (int64_t done = 0; done < size;) {
    for (auto& word : chunk) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state;
    }
    const int64_t take = std::min<int64_t>(size - done, static_cast<int64_t>(chunk.size() * 8));
    out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(take));
    done += take;
  }
}

fs::path SourceFile(int64_t size) {
  const fs::path path = DataDir() / ("source-" + std::to_string(size >> 20) + "MiB");
  // A file left short by an interrupted run has another size and is written again.
  if (fs::exists(path) && static_cast<int64_t>(fs::file_size(path)) == size) return path;
  WriteRandomFile(path, size, 0);
  return path;
}

void WarmUp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  // The last, short read ends the loop but has still fetched the file's tail.
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()))) {
  }
}

ChildRun RunChild(const std::vector<std::string>& argv, const fs::path& target, bool makeFolder,
                  const fs::path& folder) {
  fs::remove_all(target);
  if (makeFolder) fs::create_directory(target);
  ::sync();
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // _Exit skips the exit handlers and stdio buffers inherited from the parent; either code makes
    // the parent stop below.
    if (::chdir(folder.c_str()) != 0) std::_Exit(126);
    ::execv(args[0], args.data());
    std::_Exit(127);
  }
  int status = 0;
  // wait4 fills this for the one child, where RUSAGE_CHILDREN would give the largest peak so far.
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed with status %d\n", args[0], status);
    std::exit(1);
  }
  return {seconds, static_cast<double>(usage.ru_maxrss) / 1024.0};
}

void Timings::Add(const ChildRun& run) {
  seconds.push_back(run.seconds);
  peakMiB = std::max(peakMiB, run.peakMiB);
}

double Timings::Percentile(double p) const {
  std::vector<double> sorted = seconds;
  std::sort(sorted.begin(), sorted.end());
  // Nearest rank, which needs at least one run: of 10 runs, 0.5 gives 0.5 * 9 + 0.5 = 5, the sixth
  // fastest, and 1 gives 9.5, cut to 9, the slowest.
  return sorted[static_cast<size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5)];
}

void Report(benchmark::State& state, const std::string& name, const Timings& t, int64_t size) {
  if (size > 0)
    state.counters[name + "_MB/s"] = static_cast<double>(size) / 1e6 / t.Percentile(0.5);
  state.counters[name + "_min_ms"] = t.Percentile(0) * 1e3;
  state.counters[name + "_med_ms"] = t.Percentile(0.5) * 1e3;
  state.counters[name + "_max_ms"] = t.Percentile(1) * 1e3;
  state.counters[name + "_peak_MiB"] = t.peakMiB;
}

// The ratio is that of the medians, as a busy machine slows single runs
// of either side now and then.
void CompareSideBySide(benchmark::State& state, const std::string& ours, const std::string& theirs,
                       int64_t size, const std::vector<std::string>& oursArgv,
                       const std::vector<std::string>& cpArgv, const fs::path& target,
                       bool targetIsFolder, const fs::path& folder) {
  RunChild(oursArgv, target, targetIsFolder, folder);
  RunChild(cpArgv, target, targetIsFolder, folder);
  Timings our, their;
  bool oursFirst = true;
  for (auto _ : state) {
    if (oursFirst) {
      our.Add(RunChild(oursArgv, target, targetIsFolder, folder));
      their.Add(RunChild(cpArgv, target, targetIsFolder, folder));
    } else {
      their.Add(RunChild(cpArgv, target, targetIsFolder, folder));
      our.Add(RunChild(oursArgv, target, targetIsFolder, folder));
    }
    oursFirst = !oursFirst;
    // The benchmark's own time is our side's alone; the other side shows only in the counters.
    state.SetIterationTime(our.seconds.back());
  }
  fs::remove_all(target);
  Report(state, ours, our, size);
  Report(state, theirs, their, size);
  state.counters["median_ratio"] = our.Percentile(0.5) / their.Percentile(0.5);
}

}  // namespace domavex::bench
