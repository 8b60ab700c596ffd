#include "cli/target_names.h"

namespace domavex::cli {
namespace {

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The target's name beside the source, or in a folder when only the base
// name is given.
std::string RenamedFor(const Options& options, const std::string& name) {
  if (options.command == Command::Encrypt) return name + std::string(kSuffix);
  if (!name.ends_with(kSuffix)) {
    throw Failure{"the name does not end in .zul: give the target with -o"};
  }
  const std::string stem = name.substr(0, name.size() - kSuffix.size());
  if (stem.empty() || stem.ends_with('/')) {
    throw Failure{"the name is empty without .zul: give the target with -o"};
  }
  return stem;
}

}  // namespace

std::string TargetFor(const Options& options, const std::string& source, bool intoFolder) {
  if (intoFolder) {
    if (source == kStandardStream)
      throw Failure{"standard input needs a target name, not a folder"};
    std::string folder = *options.output;
    if (!folder.ends_with('/')) folder += '/';
    return folder + RenamedFor(options, BaseName(source));
  }
  if (options.output) return *options.output;
  if (source == kStandardStream) return kStandardStream;
  return RenamedFor(options, source);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // For "/a" the cut below would give an empty string instead of the root.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace domavex::cli
