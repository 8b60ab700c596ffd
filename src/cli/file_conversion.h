// Encrypting or decrypting one file from the command line: the header
// checked before anything is created, the target written under a
// temporary name and put in place only when complete.
#pragma once

#include <string>

#include "cli/options.h"
#include "platform/files/descriptor.h"
#include "platform/files/end_signals.h"

namespace domavex::cli {

struct Job {
  std::string source;  // "-" for standard input
  std::string target;  // "-" for standard output
};

// Converts in block, which a run allocates once for all its files. Throws
// Failure with the reason when the file cannot be converted; EndRequested
// when an end signal came (the target is then gone).
void ConvertFile(const Options& options, const Job& job, EndSignals& signals,
                 const AlignedBlock& block, bool showProgress);

}  // namespace domavex::cli
