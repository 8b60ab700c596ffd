/*
 * Keeps, for threads working side by side, which source has claimed each name in a folder and
 * which files are being made or are done. Claims and made files lie in shards picked by a hash of
 * the file identity, each under its own mutex; the folder list has one mutex for itself. A claim
 * found by the walk holds just a folder number, from which the source's path is rebuilt when asked
 * for. The end of a FolderHold drops such claims for its folders.
 */
#include "zul/claimed_names.h"

#include <vector>

#include "zul/target_names.h"

namespace domavex::zul {

size_t ClaimedNames::ShardOf(const FileIdentity& identity) {
  // Inode numbers often run in steps: the high bits of a product spread them.
  const uint64_t mixed = (identity.inode ^ (identity.device << 32)) * 0x9E3779B97F4A7C15u;
  // The shift leaves the top four bits, 0 to 15, so shards beyond the sixteenth would never be
  // picked.
  return static_cast<size_t>(mixed >> 60) % kShards;
}

uint32_t ClaimedNames::AddFolder(std::optional<uint32_t> parent, const std::string& name) {
  const std::lock_guard lock(foldersMutex_);
  // The index is the folder's number, held by claims and child folders, so entries must not move
  // or go.
  folders_.push_back({parent, name});
  return static_cast<uint32_t>(folders_.size() - 1);
}

std::vector<std::string> ClaimedNames::FolderChain(uint32_t folder) const {
  const std::lock_guard lock(foldersMutex_);
  return ChainLocked(folder);
}

// The caller holds foldersMutex_. Climbing from c, in b, in a gathers c, b, a; the reversed copy
// gives a, b, c.
std::vector<std::string> ClaimedNames::ChainLocked(uint32_t folder) const {
  std::vector<std::string> names;
  for (std::optional<uint32_t> at = folder; at; at = folders_[*at].parent) {
    names.push_back(folders_[*at].name);
  }
  return {names.rbegin(), names.rend()};
}

std::optional<ClaimedNames::Claim> ClaimedNames::Add(const Key& key, Claim& claim) {
  ClaimShard& shard = claims_[ShardOf(key.folder)];
  const std::lock_guard lock(shard.mutex);
  FolderClaims& folder = shard.folders[key.folder];
  const auto [entry, added] = folder.names.try_emplace(key.name, claim);
  if (!added) return entry->second;
  // The entry was copied from claim before the number was drawn, so both get it; a refused claim
  // draws none.
  claim.order = order_.fetch_add(1, std::memory_order_relaxed);
  entry->second.order = claim.order;
  folder.named = folder.named || claim.from.named;
  return std::nullopt;
}

std::optional<ClaimedNames::Claim> ClaimedNames::Find(const Key& key) const {
  const ClaimShard& shard = claims_[ShardOf(key.folder)];
  const std::lock_guard lock(shard.mutex);
  const auto folder = shard.folders.find(key.folder);
  if (folder == shard.folders.end()) return std::nullopt;
  const auto entry = folder->second.names.find(key.name);
  if (entry == folder->second.names.end()) return std::nullopt;
  return entry->second;
}

// A walked file's target name comes from its source's, which is so found
// again; a walked source's claim names it itself.
std::string ClaimedNames::SourceOf(const Claim& claim, const std::string& name) const {
  if (claim.from.named) return options_.files[claim.from.number];
  std::string path;
  for (const auto& folder : FolderChain(claim.from.number)) path = Joined(path, folder);
  return Joined(path, claim.role == Role::Source ? name : SourceBaseName(options_, name));
}

void ClaimedNames::Forget(const FileIdentity& folder) {
  ClaimShard& shard = claims_[ShardOf(folder)];
  const std::lock_guard lock(shard.mutex);
  // Noted before the early return, so that a folder without claims counts as forgotten too.
  shard.forgotten.Insert(folder);
  const auto claims = shard.folders.find(folder);
  if (claims == shard.folders.end()) return;
  if (!claims->second.named) {
    shard.folders.erase(claims);
    return;
  }
  std::erase_if(claims->second.names, [](const auto& entry) { return !entry.second.from.named; });
}

bool ClaimedNames::Forgotten(const FileIdentity& folder) const {
  const ClaimShard& shard = claims_[ShardOf(folder)];
  const std::lock_guard lock(shard.mutex);
  return shard.forgotten.Contains(folder);
}

void ClaimedNames::Making(const FileIdentity& file, std::string source, bool keepSource) {
  MadeShard& shard = made_[ShardOf(file)];
  const std::lock_guard lock(shard.mutex);
  shard.files[file] = {std::move(source), keepSource};
}

void ClaimedNames::Kept(const FileIdentity& file) {
  MadeShard& shard = made_[ShardOf(file)];
  const std::lock_guard lock(shard.mutex);
  const auto making = shard.files.find(file);
  // With keepSource the entry stays and MadeFor goes on giving the source; otherwise the identity
  // alone is kept, and the source's text is freed.
  if (making == shard.files.end() || making->second.keepSource) return;
  shard.files.erase(making);
  shard.made.Insert(file);
}

void ClaimedNames::NotMaking(const FileIdentity& file) {
  MadeShard& shard = made_[ShardOf(file)];
  const std::lock_guard lock(shard.mutex);
  shard.files.erase(file);
}

std::optional<ClaimedNames::Made> ClaimedNames::MadeFor(const FileIdentity& file) const {
  const MadeShard& shard = made_[ShardOf(file)];
  const std::lock_guard lock(shard.mutex);
  // Looked at first: a file made again may still be in made from the time before, and the entry
  // with a source must win.
  if (const auto making = shard.files.find(file); making != shard.files.end()) {
    return Made{making->second.source};
  }
  if (shard.made.Contains(file)) return Made{std::nullopt};
  return std::nullopt;
}

FolderHold::~FolderHold() {
  claims_.Forget(source_);
  if (!(mirror_ == source_)) claims_.Forget(mirror_);
}

}  // namespace domavex::zul
