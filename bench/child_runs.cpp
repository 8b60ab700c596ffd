/*
 * Runs programs as child processes, measures them and turns their wall times and peak memory into
 * benchmark counters. RunChild clears the target, starts one program and returns a ChildRun; a
 * Timings gathers these for each side, and Report reads its figures from there. Both comparisons
 * follow the same course: an untimed round, the timed iterations, removal of the target, then the
 * counters. The remaining functions make the source files and bring them into memory beforehand,
 * so that the children find them ready.
 */
#include "child_runs.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "platform/files/descriptor.h"

namespace domavex::bench {

fs::path DataDir() {
  const char* dir = std::getenv("DOMAVEX_BENCH_DIR");
  fs::path path = dir ? dir : "bench-data";
  fs::create_directories(path);
  // Absolute, because RunChild changes to another folder before the program opens its paths.
  return fs::absolute(path);
}

void WriteRandomFile(const fs::path& path, int64_t size, uint64_t seed) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // At most 1 MiB, refilled for every write; the + 1 keeps it from being empty for sizes below 8.
  // A size of 4096 gives 513 words, of which one write takes the first 4096 bytes.
  std::vector<uint64_t> chunk(static_cast<size_t>(std::min<int64_t>(size / 8 + 1, 1 << 17)));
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

int WriteOnly(const fs::path& path, int64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return 1;
  ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size);
  // Filled once and written again and again, so that making the bytes adds nothing per block.
  std::vector<uint8_t> block(kBlockSize);
  uint64_t state = 0x9E3779B97F4A7C15u;
  for (auto& byte : block) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    byte = static_cast<uint8_t>(state >> 56);
  }
  bool written = true;
  for (int64_t done = 0; written && done < size;) {
    const size_t take = static_cast<size_t>(std::min<int64_t>(size - done, kBlockSize));
    // A short write counts as a failure and ends the loop.
    written = ::write(fd, block.data(), take) == static_cast<ssize_t>(take);
    done += static_cast<int64_t>(take);
  }
  // close stands first so that it runs even after a failed write, and its own error counts too.
  return ::close(fd) == 0 && written ? 0 : 1;
}

// The name holds whole MiB only (64 << 20 gives source-64MiB), so the exact size is compared
// before a file is used again.
fs::path SourceFile(int64_t size) {
  const fs::path path = DataDir() / ("source-" + std::to_string(size >> 20) + "MiB");
  if (fs::exists(path) && static_cast<int64_t>(fs::file_size(path)) == size) return path;
  WriteRandomFile(path, size, 0);
  return path;
}

void WarmUp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  // The last, partial read ends the loop, but its bytes have been read by then.
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()))) {
  }
}

ChildRun RunChild(const std::vector<std::string>& argv, const fs::path& target, bool makeFolder,
                  const fs::path& folder) {
  fs::remove_all(target);
  if (makeFolder) fs::create_directory(target);
  ::sync();
  // Pointers into argv's own strings, ended by the null that execv needs, and built before the
  // fork so that the child has little left to do.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Starting the process is part of the time measured.
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The folder changes first, so a relative program path is looked up from there. _Exit leaves
    // the stdio buffers inherited from the parent unflushed.
    if (::chdir(folder.c_str()) != 0) std::_Exit(126);
    ::execv(args[0], args.data());
    std::_Exit(127);
  }
  int status = 0;
  // wait4 gives the usage of this one child; RUSAGE_CHILDREN would give the largest peak of all
  // children so far.
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    // The raw wait status: an exit code of 1 is printed as 256.
    std::fprintf(stderr, "%s failed with status %d\n", args[0], status);
    std::exit(1);
  }
  // Linux gives ru_maxrss in KiB, so 16384 becomes 16 MiB.
  return {seconds, static_cast<double>(usage.ru_maxrss) / 1024.0};
}

void Timings::Add(const ChildRun& run) {
  seconds.push_back(run.seconds);
  peakMiB = std::max(peakMiB, run.peakMiB);
}

// The nearest rank, for p from 0 to 1 and at least one run. The median of 5 runs is the third
// smallest (index 2); that of 10 is the sixth (4.5 + 0.5 = 5), not a mean of the middle two.
double Timings::Percentile(double p) const {
  std::vector<double> sorted = seconds;
  std::sort(sorted.begin(), sorted.end());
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
    // Ours alone sets the iteration's time; back() is the run just added, whichever side went
    // first.
    state.SetIterationTime(our.seconds.back());
  }
  fs::remove_all(target);
  Report(state, ours, our, size);
  Report(state, theirs, their, size);
  state.counters["median_ratio"] = our.Percentile(0.5) / their.Percentile(0.5);
}

namespace {

double LoadAverage() {
  double load[1] = {0};
  // -1 marks a load that could not be read, as 0 is a real value.
  return ::getloadavg(load, 1) == 1 ? load[0] : -1;
}

}  // namespace

void CompareInShuffledOrder(benchmark::State& state, const std::vector<Side>& sides, int64_t size,
                            const Scene& scene, std::vector<Ratio> ratios) {
  // A side that times itself never reaches RunChild, so it has to clear its own target.
  const auto run = [&](const Side& side) {
    if (side.prepare) side.prepare();
    if (side.timed) return side.timed();
    return RunChild(side.argv, scene.target, scene.targetIsFolder, scene.folder);
  };
  state.counters["load_before"] = LoadAverage();
  for (const Side& side : sides) run(side);
  std::vector<Timings> timings(sides.size());
  std::vector<size_t> order(sides.size());
  // Only these indexes are shuffled; timings keeps the order of sides, which Ratio's over and
  // under refer to.
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The fixed seed gives the same series of orders in every call.
  std::mt19937 shuffle(20240101);
  for (auto _ : state) {
    std::shuffle(order.begin(), order.end(), shuffle);
    for (const size_t side : order) timings[side].Add(run(sides[side]));
    state.SetIterationTime(timings[0].seconds.back());
  }
  fs::remove_all(scene.target);
  for (size_t i = 0; i < sides.size(); ++i) Report(state, sides[i].name, timings[i], size);
  if (ratios.empty()) {
    // Three sides give the ratios 0 to 1 and 0 to 2; below 1 the first side was faster.
    for (size_t i = 1; i < sides.size(); ++i) ratios.push_back({sides[i].name, 0, i});
  }
  for (const Ratio& ratio : ratios) {
    const Timings& over = timings[ratio.over];
    const Timings& under = timings[ratio.under];
    state.counters[ratio.name + "_median_ratio"] = over.Percentile(0.5) / under.Percentile(0.5);
    state.counters[ratio.name + "_min_ratio"] = over.Percentile(0) / under.Percentile(0);
  }
  state.counters["load_after"] = LoadAverage();
}

}  // namespace domavex::bench
