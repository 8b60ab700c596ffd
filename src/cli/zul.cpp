#include "cli/zul.h"

#include <new>
#include <string>
#include <utility>

#include "cli/file_conversion.h"
#include "cli/info.h"
#include "cli/name_quoting.h"
#include "cli/target_names.h"
#include "platform/files/standard_streams.h"
#include "platform/files/stream_files.h"
#include "platform/messages/messages.h"

namespace domavex::cli {
namespace {

void Report(const Options& options, const std::string& subject, const std::string& reason) {
  if (!options.quiet) WriteStandardError("zul: " + subject + ": " + reason + "\n");
}

// Runs one file's step; false, with the reason reported, when it failed.
template <typename Step>
bool Guarded(const Options& options, const std::string& file, Step step) {
  try {
    step();
    return true;
  } catch (const Failure& failure) {
    Report(options, failure.subject.empty() ? SourceName(file) : failure.subject, failure.reason);
  } catch (const FileError& error) {
    Report(options, SourceName(file), ErrorText(error.errnoValue));
  }
  return false;
}

// What standard output refused first, reported once at the end.
struct OutputState {
  int error = 0;
  void Write(const std::string& text) {
    if (error == 0) error = WriteStandardOutput(text);
  }
};

bool InfoOn(const Options& options, const std::string& file, EndSignals& signals,
            OutputState& output) {
  bool ours = false;
  const bool read =
      Guarded(options, file, [&] { output.Write(DescribeFile(file, signals, ours) + "\n"); });
  return read && ours;
}

bool ConvertOne(ConversionRun& run, size_t number, bool intoFolder, bool& codingTypeNoticed) {
  const std::string& file = run.options.files[number];
  Job job{number, file, {}};
  return Guarded(run.options, file, [&] {
    job.target = TargetFor(run.options, file, intoFolder);
    const Converted converted = ConvertFile(run, job);
    if (converted.codingTypeUnused && !std::exchange(codingTypeNoticed, true)) {
      Report(run.options, SourceName(file),
             "-t is not needed: an automatic file names its coding type in its header");
    }
    if (run.options.verbose) WriteStandardError(Quoted(file) + " -> " + Quoted(job.target) + "\n");
  });
}

}  // namespace

void ReportUsageError(const std::string& message) {
  WriteStandardError("zul: " + message + "\n" +
                     Translated("Try 'zul --help' for more information.") + "\n");
}

bool ReportWriteError(int error, bool quiet) {
  if (error == 0) return false;
  if (!quiet) WriteStandardError("zul: write error: " + ErrorText(error) + "\n");
  return true;
}

int RunZul(const Options& options, EndSignals& signals) {
  const auto output = options.output ? StatusOfPath(*options.output) : std::nullopt;
  const bool intoFolder = options.output && *options.output != kStandardStream &&
                          ((output && output->IsDirectory()) || options.files.size() > 1);
  if (intoFolder && !(output && output->IsDirectory())) {
    ReportUsageError("-o " + Quoted(*options.output) + ": several FILEs need an existing folder");
    return kUsageError;
  }
  const bool showProgress = !options.quiet && StandardErrorIsTerminal();
  bool allDone = true;
  OutputState standardOutput;
  try {
    AlignedBlock block;
    if (!block.Allocate()) throw std::bad_alloc();
    const auto targetOf = [&](size_t number) {
      return TargetFor(options, options.files[number], intoFolder);
    };
    ConversionRun run{options, signals, block, showProgress, MadeTargets(targetOf)};
    bool codingTypeNoticed = false;
    for (size_t number = 0; number < options.files.size(); ++number) {
      const bool done = options.command == Command::Info
                            ? InfoOn(options, options.files[number], signals, standardOutput)
                            : ConvertOne(run, number, intoFolder, codingTypeNoticed);
      allDone = allDone && done;
      if (signals.Noted() != 0) return 128 + signals.Noted();
    }
  } catch (const EndRequested& end) {
    return 128 + end.signal;
  }
  if (signals.NotedNow() != 0) return 128 + signals.NotedNow();
  if (ReportWriteError(standardOutput.error, options.quiet)) return kSomeFailed;
  return allDone ? kAllDone : kSomeFailed;
}

}  // namespace domavex::cli
