// The files one run has made so far, so that a later file of the same run
// never replaces one of them: two sources with the same base name into one
// folder, or a name that leads to a file just made. A run may make many
// thousands, so each is kept as its device and inode, a hash of its name
// and the number of the FILE it came from; a name that hashes alike is
// made again from that FILE to be sure.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/files/descriptor.h"

namespace domavex::cli {

class MadeTargets {
 public:
  // targetOf gives the target name of the run's FILE with that number.
  explicit MadeTargets(std::function<std::string(size_t)> targetOf)
      : targetOf_(std::move(targetOf)) {}

  void Add(size_t file, const std::string& target, const FileIdentity& identity);
  // The number of the FILE the target was made from in this run, when its
  // name or the file the name leads to (existing) is one of those made.
  std::optional<size_t> MadeFrom(const std::string& target,
                                 const std::optional<FileStatus>& existing) const;

 private:
  struct IdentityHash {
    size_t operator()(const FileIdentity& identity) const {
      return std::hash<uint64_t>()(identity.inode * 31 + identity.device);
    }
  };
  std::function<std::string(size_t)> targetOf_;
  std::unordered_multimap<size_t, uint32_t> byName_;
  std::unordered_map<FileIdentity, uint32_t, IdentityHash> byIdentity_;
};

}  // namespace domavex::cli
