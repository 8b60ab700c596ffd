// Encrypting or decrypting one file from the command line: the header
// checked before anything is created, the target written under a
// temporary name and put in place only when complete.
#pragma once

#include <string>

#include "cli/made_targets.h"
#include "cli/options.h"
#include "platform/files/descriptor.h"
#include "platform/files/end_signals.h"

namespace domavex::cli {

struct Job {
  size_t file;         // its number among the run's FILEs
  std::string source;  // "-" for standard input
  std::string target;  // "-" for standard output
};

// What the files of one run share.
struct ConversionRun {
  const Options& options;
  EndSignals& signals;
  const AlignedBlock& block;  // allocated once for all the files
  bool showProgress;
  MadeTargets made;
};

// What a conversion tells besides that it succeeded.
struct Converted {
  bool codingTypeUnused = false;  // -t given for an automatic file
};

// Converts the job's file and adds the file it made to run.made. Throws
// Failure with the reason when the file cannot be converted; FileError
// when its source cannot be read; EndRequested when an end signal came
// (the target is then gone).
Converted ConvertFile(ConversionRun& run, const Job& job);

}  // namespace domavex::cli
