#include "cli/zul.h"

#include <cstdio>
#include <new>
#include <string>

#include "cli/file_conversion.h"
#include "cli/info.h"
#include "cli/target_names.h"
#include "platform/files/stream_files.h"
#include "platform/messages/messages.h"

namespace domavex::cli {
namespace {

void Report(const Options& options, const std::string& file, const std::string& reason) {
  if (!options.quiet) WriteStandardError("zul: " + file + ": " + reason + "\n");
}

// Runs one file's step; false, with the reason reported, when it failed.
template <typename Step>
bool Guarded(const Options& options, const std::string& file, Step step) {
  try {
    step();
    return true;
  } catch (const Failure& failure) {
    Report(options, file, failure.reason);
  } catch (const FileError& error) {
    Report(options, file, ErrorText(error.errnoValue));
  }
  return false;
}

bool InfoOn(const Options& options, const std::string& file, EndSignals& signals) {
  bool ours = false;
  const bool read = Guarded(options, file, [&] {
    const std::string line = DescribeFile(file, signals, ours) + "\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
  });
  return read && ours;
}

bool ConvertOne(const Options& options, const std::string& file, bool intoFolder,
                EndSignals& signals, const AlignedBlock& block, bool showProgress) {
  Job job{file, {}};
  return Guarded(options, file, [&] {
    job.target = TargetFor(options, file, intoFolder);
    ConvertFile(options, job, signals, block, showProgress);
    if (options.verbose) WriteStandardError(file + " -> " + job.target + "\n");
  });
}

}  // namespace

void ReportUsageError(const std::string& message) {
  WriteStandardError("zul: " + message + "\n" +
                     Translated("Try 'zul --help' for more information.") + "\n");
}

int RunZul(const Options& options, EndSignals& signals) {
  const auto output = options.output ? StatusOfPath(*options.output) : std::nullopt;
  const bool intoFolder = options.output && *options.output != kStandardStream &&
                          ((output && output->IsDirectory()) || options.files.size() > 1);
  if (intoFolder && !(output && output->IsDirectory())) {
    ReportUsageError("-o " + *options.output + ": several FILEs need an existing folder");
    return kUsageError;
  }
  const bool showProgress = !options.quiet && StandardErrorIsTerminal();
  bool allDone = true;
  try {
    AlignedBlock block;
    if (!block.Allocate()) throw std::bad_alloc();
    for (const std::string& file : options.files) {
      const bool done = options.command == Command::Info
                            ? InfoOn(options, file, signals)
                            : ConvertOne(options, file, intoFolder, signals, block, showProgress);
      allDone = allDone && done;
      if (signals.Noted() != 0) return 128 + signals.Noted();
    }
  } catch (const EndRequested& end) {
    return 128 + end.signal;
  }
  if (signals.NotedNow() != 0) return 128 + signals.NotedNow();
  return allDone ? kAllDone : kSomeFailed;
}

}  // namespace domavex::cli
