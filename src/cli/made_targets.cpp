#include "cli/made_targets.h"

namespace domavex::cli {

void MadeTargets::Add(const std::string& target, const FileIdentity& identity,
                      const std::string& source) {
  byName_.emplace(target, source);
  byIdentity_.emplace(identity, source);
}

std::optional<std::string> MadeTargets::MadeFrom(const std::string& target,
                                                 const std::optional<FileStatus>& existing) const {
  if (const auto named = byName_.find(target); named != byName_.end()) return named->second;
  if (!existing) return std::nullopt;
  if (const auto same = byIdentity_.find(existing->identity); same != byIdentity_.end()) {
    return same->second;
  }
  return std::nullopt;
}

}  // namespace domavex::cli
