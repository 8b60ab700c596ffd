// The files one run has made so far, so that a later file of the same run
// never replaces one of them: two sources with the same base name into one
// folder, or a name that leads to a file just made. Looked up by hash, as
// a run may make many thousands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/files/descriptor.h"

namespace domavex::cli {

class MadeTargets {
 public:
  void Add(const std::string& target, const FileIdentity& identity, const std::string& source);
  // The source the target was made from in this run, when its name or the
  // file the name leads to (existing) is one of those made.
  std::optional<std::string> MadeFrom(const std::string& target,
                                      const std::optional<FileStatus>& existing) const;

 private:
  struct IdentityHash {
    size_t operator()(const FileIdentity& identity) const {
      return std::hash<uint64_t>()(identity.inode * 31 + identity.device);
    }
  };
  std::unordered_map<std::string, std::string> byName_;
  std::unordered_map<FileIdentity, std::string, IdentityHash> byIdentity_;
};

}  // namespace domavex::cli
