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

// One iteration converts and copies the same warm file; the order changes
// every time so that neither always runs second.
void BM_EncryptVersusCp(benchmark::State& state) {
  const int64_t size = state.range(0) << 20;
  const fs::path source = SourceFile(size);
  const fs::path target = DataDir() / "target";
  WarmUp(source);
  const std::vector<std::string> convert = {selfPath, "--convert", source.string(), target.string()};
  const std::vector<std::string> cp = {"/bin/cp", source.string(), target.string()};
  double convertSeconds = 0, cpSeconds = 0, convertPeak = 0, cpPeak = 0;
  bool convertFirst = true;
  for (auto _ : state) {
    ChildRun ours{}, theirs{};
    if (convertFirst) {
      ours = RunChild(convert, target);
      theirs = RunChild(cp, target);
    } else {
      theirs = RunChild(cp, target);
      ours = RunChild(convert, target);
    }
    convertFirst = !convertFirst;
    state.SetIterationTime(ours.seconds);
    convertSeconds += ours.seconds;
    cpSeconds += theirs.seconds;
    convertPeak = std::max(convertPeak, ours.peakMiB);
    cpPeak = std::max(cpPeak, theirs.peakMiB);
  }
  fs::remove(target);
  const double megabytes = static_cast<double>(size) / 1e6 * static_cast<double>(state.iterations());
  state.counters["encrypt_MB/s"] = megabytes / convertSeconds;
  state.counters["cp_MB/s"] = megabytes / cpSeconds;
  state.counters["time_ratio"] = convertSeconds / cpSeconds;
  state.counters["encrypt_peak_MiB"] = convertPeak;
  state.counters["cp_peak_MiB"] = cpPeak;
}

BENCHMARK(BM_EncryptVersusCp)->Arg(64)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncryptVersusCp)->Arg(1024)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--convert") == 0) return ConvertInChild(argv[2], argv[3]);
  selfPath = fs::canonical("/proc/self/exe").string();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
