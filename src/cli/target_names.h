// Where each FILE goes: beside it (FILE.zul, or without its ".zul"), to
// the one OUT, or into the folder OUT. "-" stands for the standard streams.
#pragma once

#include <string>

#include "cli/options.h"

namespace domavex::cli {

inline constexpr const char* kStandardStream = "-";
inline constexpr std::string_view kSuffix = ".zul";

// A file that cannot be converted, with the reason zul reports. The
// message is about the source unless it names another subject (standard
// output, say).
struct Failure {
  std::string reason;
  std::string subject = {};
};

// Throws Failure when the name gives no target (decrypting a name without
// ".zul" or with nothing before it, standard input into a folder).
std::string TargetFor(const Options& options, const std::string& source, bool intoFolder);
// The folder a path lies in, for its temporary file.
std::string FolderOf(const std::string& path);

}  // namespace domavex::cli
