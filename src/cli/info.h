// zul info: one line per file on what its header says, or why it is not
// one of this format's files.
#pragma once

#include <string>

#include "platform/files/end_signals.h"

namespace domavex::cli {

// The line for one file (without the newline), its name quoted where it
// holds control characters; throws FileError when the file cannot be read. ours tells whether it is
// a file of this format.
std::string DescribeFile(const std::string& path, EndSignals& signals, bool& ours);

}  // namespace domavex::cli
