#include "cli/run_claims.h"

#include <functional>
#include <vector>

#include "cli/target_names.h"

namespace domavex::cli {

size_t RunClaims::KeyHash::operator()(const Key& key) const {
  return FileIdentityHash()(key.folder) ^
         (std::hash<std::string>()(key.name) * 0x9E3779B97F4A7C15u);
}

uint32_t RunClaims::AddFolder(std::optional<uint32_t> parent, const std::string& name) {
  const std::lock_guard lock(mutex_);
  folders_.push_back({parent, name});
  return static_cast<uint32_t>(folders_.size() - 1);
}

const RunClaims::Entry* RunClaims::Add(Key key, Claim claim, const Entry*& earlier) {
  const std::lock_guard lock(mutex_);
  // The size before insertion counts the earlier claims; a refused key adds nothing, so orders run
  // 0, 1, 2 without a gap.
  claim.order = static_cast<uint32_t>(claims_.size());
  const auto [entry, added] = claims_.emplace(std::move(key), claim);
  earlier = added ? nullptr : &*entry;
  return added ? &*entry : nullptr;
}

const RunClaims::Entry* RunClaims::Find(const Key& key) const {
  const std::lock_guard lock(mutex_);
  const auto entry = claims_.find(key);
  return entry == claims_.end() ? nullptr : &*entry;
}

std::vector<std::string> RunClaims::FolderChain(uint32_t folder) const {
  const std::lock_guard lock(mutex_);
  return ChainLocked(folder);
}

// The caller must hold mutex_, which is not recursive: SourceOf already has it and would lock
// itself out through FolderChain.
std::vector<std::string> RunClaims::ChainLocked(uint32_t folder) const {
  std::vector<std::string> names;
  for (std::optional<uint32_t> at = folder; at; at = folders_[*at].parent) {
    names.push_back(folders_[*at].name);
  }
  return {names.rbegin(), names.rend()};
}

// A walked file's target name comes from its source's, which is so found
// again; a walked source's claim names it itself.
std::string RunClaims::SourceOf(const Entry& entry) const {
  const auto& [key, claim] = entry;
  if (claim.from.named) return options_.files[claim.from.number];
  const std::lock_guard lock(mutex_);
  std::string path;
  for (const auto& name : ChainLocked(claim.from.number)) path = Joined(path, name);
  return Joined(path, claim.role == Role::Source ? key.name : SourceBaseName(options_, key.name));
}

void RunClaims::Making(const FileIdentity& file, const Entry* claim) {
  const std::lock_guard lock(makingMutex_);
  making_[file] = claim;
}

void RunClaims::NotMaking(const FileIdentity& file) {
  const std::lock_guard lock(makingMutex_);
  making_.erase(file);
}

std::optional<const RunClaims::Entry*> RunClaims::MadeFor(const FileIdentity& file) const {
  const std::lock_guard lock(makingMutex_);
  const auto made = making_.find(file);
  // An empty optional means the run did not make the file; a null pointer inside one means made,
  // but for no claim.
  if (made == making_.end()) return std::nullopt;
  return made->second;
}

}  // namespace domavex::cli
