// The lines -v writes for what a walk leaves alone: links (never
// followed), files that are not regular, and names that the suffix rules
// leave out ("zul encrypt -r" twice must not encrypt twice).
#pragma once

#include <string>

#include "platform/files/descriptor.h"
#include "zul/options.h"

namespace domavex::zul {

// "tree/link: skipped: a symbolic link" and the like, for a kind that is
// neither a regular file nor a folder.
std::string SkippedLine(const std::string& shown, FileKind kind);
// For a regular file whose name the subcommand does not take.
std::string SkippedForSuffix(const Options& options, const std::string& shown);

}  // namespace domavex::zul
