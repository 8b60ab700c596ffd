// Encrypting a large file against copying it with cp, side by side in one
// run. Both run as fresh child processes on a warm source and a fresh
// target, so that wall time and peak memory (ru_maxrss) compare fairly.
//
//   domavex_bench [benchmark flags]        the comparison
//   domavex_bench --convert SOURCE TARGET  one encryption (the child)
//
// The files go to $DOMAVEX_BENCH_DIR, or ./bench-data.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "platform/scripted_terminal.h"
#include "ui/ui.h"

namespace {

namespace fs = std::filesystem;
using namespace domavex;

std::string selfPath;

int ConvertInChild(const char* source, const char* target) {
  ScriptedTerminal terminal;
  Ui ui(terminal);
  Conversion conversion;
  FillAllowedCodingTypes(conversion.cipher);
  conversion.cipher.cipherVariant = 3;
  conversion.form.conversionMode = "V";
  conversion.form.decryptionMethod = "A";
  conversion.form.codingType = "A3";
  conversion.form.plainFileName = source;
  conversion.form.cipherFileName = target;
  conversion.form.sourceFileSize = FileSizeOf(source).value_or(0);
  RunConversion(ui, conversion);
  return conversion.run.bytesConverted == conversion.form.sourceFileSize ? 0 : 1;
}

fs::path DataDir() {
  const char* dir = std::getenv("DOMAVEX_BENCH_DIR");
  fs::path path = dir ? dir : "bench-data";
  fs::create_directories(path);
  return path;
}

// Pseudo-random bytes, so that nothing on the way can compress them.
fs::path SourceFile(int64_t size) {
  const fs::path path = DataDir() / ("source-" + std::to_string(size >> 20) + "MiB");
  if (fs::exists(path) && static_cast<int64_t>(fs::file_size(path)) == size) return path;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<uint64_t> chunk(1 << 17);
  uint64_t state = 0x9E3779B97F4A7C15u;
  for (int64_t done = 0; done < size; done += static_cast<int64_t>(chunk.size() * 8)) {
    for (auto& word : chunk) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state;
    }
    out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size() * 8));
  }
  return path;
}

void WarmUp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()))) {
  }
}

struct ChildRun {
  double seconds;
  double peakMiB;
};

// Runs argv in a fresh process after the target is gone and earlier
// writes are on disk, and measures its wall time and peak memory.
ChildRun RunChild(const std::vector<std::string>& argv, const fs::path& target) {
  fs::remove(target);
  ::sync();
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execv(args[0], args.data());
    std::_Exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed with status %d\n", args[0], status);
    std::exit(1);
  }
  return {seconds, static_cast<double>(usage.ru_maxrss) / 1024.0};
}

struct Timings {
  std::vector<double> seconds;
  double peakMiB = 0;

  void Add(const ChildRun& run) {
    seconds.push_back(run.seconds);
    peakMiB = std::max(peakMiB, run.peakMiB);
  }
  double Percentile(double p) const {
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    return sorted[static_cast<size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5)];
  }
};

void Report(benchmark::State& state, const char* name, const Timings& t, int64_t size) {
  const std::string prefix = name;
  state.counters[prefix + "_MB/s"] = static_cast<double>(size) / 1e6 / t.Percentile(0.5);
  state.counters[prefix + "_min_ms"] = t.Percentile(0) * 1e3;
  state.counters[prefix + "_med_ms"] = t.Percentile(0.5) * 1e3;
  state.counters[prefix + "_max_ms"] = t.Percentile(1) * 1e3;
  state.counters[prefix + "_peak_MiB"] = t.peakMiB;
}

// One iteration converts and copies the same warm file; the order changes
// every time so that neither always runs second. One untimed pair first
// warms the programs themselves. The ratio is that of the medians, as a
// busy machine slows single runs of either side now and then.
void BM_EncryptVersusCp(benchmark::State& state) {
  const int64_t size = state.range(0) << 20;
  const fs::path source = SourceFile(size);
  const fs::path target = DataDir() / "target";
  WarmUp(source);
  const std::vector<std::string> convert = {selfPath, "--convert", source.string(), target.string()};
  const std::vector<std::string> cp = {"/bin/cp", source.string(), target.string()};
  RunChild(convert, target);
  RunChild(cp, target);
  Timings ours, theirs;
  bool convertFirst = true;
  for (auto _ : state) {
    if (convertFirst) {
      ours.Add(RunChild(convert, target));
      theirs.Add(RunChild(cp, target));
    } else {
      theirs.Add(RunChild(cp, target));
      ours.Add(RunChild(convert, target));
    }
    convertFirst = !convertFirst;
    state.SetIterationTime(ours.seconds.back());
  }
  fs::remove(target);
  Report(state, "encrypt", ours, size);
  Report(state, "cp", theirs, size);
  state.counters["median_ratio"] = ours.Percentile(0.5) / theirs.Percentile(0.5);
}

BENCHMARK(BM_EncryptVersusCp)->Arg(64)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncryptVersusCp)->Arg(1024)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--convert") == 0) return ConvertInChild(argv[2], argv[3]);
  selfPath = fs::canonical("/proc/self/exe").string();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
