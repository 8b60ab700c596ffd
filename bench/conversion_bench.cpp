// Encrypting a large file against copying it with cp, side by side in one
// run. Both run as fresh child processes on a warm source and a fresh
// target, so that wall time and peak memory (ru_maxrss) compare fairly.
//
//   domavex_bench [benchmark flags]        the comparisons (this file and zul_bench.cpp)
//   domavex_bench --convert SOURCE TARGET  one encryption by the form's run (the child)
//   domavex_bench --write-only TARGET SIZE  SIZE bytes written alone (the child)
//
// The files go to $DOMAVEX_BENCH_DIR, or ./bench-data.

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "child_runs.h"
#include "form/conversion/conversion.h"
#include "form/ui/ui.h"
#include "platform/terminal/scripted_terminal.h"

namespace {

namespace fs = std::filesystem;
using namespace domavex;
using namespace domavex::bench;

int ConvertInChild(const char* source, const char* target) {
  ScriptedTerminal terminal;
  Ui ui(terminal);
  Conversion conversion;
  conversion.form.cipherVariant = 3;
  conversion.form.conversionMode = "V";
  conversion.form.decryptionMethod = "A";
  conversion.form.codingType = "A3";
  conversion.form.plainFileName = source;
  conversion.form.cipherFileName = target;
  conversion.form.sourceFileSize = FileSizeOf(source).value_or(0);
  RunConversion(ui, conversion);
  return conversion.run.bytesConverted == conversion.form.sourceFileSize ? 0 : 1;
}

void BM_EncryptVersusCp(benchmark::State& state) {
  const int64_t size = state.range(0) << 20;
  const fs::path source = SourceFile(size);
  const fs::path target = DataDir() / "target";
  WarmUp(source);
  const std::string self = fs::canonical("/proc/self/exe").string();
  CompareSideBySide(state, "encrypt", "cp", size,
                    {self, "--convert", source.string(), target.string()},
                    {"/bin/cp", source.string(), target.string()}, target);
}

BENCHMARK(BM_EncryptVersusCp)
    ->Arg(64)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncryptVersusCp)
    ->Arg(1024)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--convert") == 0) return ConvertInChild(argv[2], argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "--write-only") == 0) {
    return WriteOnly(argv[2], std::stoll(argv[3]));
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
