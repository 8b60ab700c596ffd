/*
 * Keeps each made file under two keys and looks a target up by identity first, then by name.
 */
#include "cli/made_targets.h"

namespace domavex::cli {

void MadeTargets::Add(size_t file, const std::string& target, const FileIdentity& identity) {
  byName_.emplace(std::hash<std::string>()(target), static_cast<uint32_t>(file));
  // An identity already noted keeps its first FILE number, as emplace replaces nothing; the name
  // map instead holds several entries for one hash.
  byIdentity_.emplace(identity, static_cast<uint32_t>(file));
}

std::optional<size_t> MadeTargets::MadeFrom(const std::string& target,
                                            const std::optional<FileStatus>& existing) const {
  if (existing) {
    if (const auto same = byIdentity_.find(existing->identity); same != byIdentity_.end()) {
      return same->second;
    }
  }
  const auto [first, last] = byName_.equal_range(std::hash<std::string>()(target));
  for (auto named = first; named != last; ++named) {
    if (targetOf_(named->second) == target) return named->second;
  }
  return std::nullopt;
}

}  // namespace domavex::cli
