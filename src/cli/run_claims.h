// What one run has taken on, so that no two of its files get one target,
// nothing it makes is converted again as a source, and nothing it reads is
// replaced under it. Targets are claimed in the order the command line and
// the walk give the files, which is the same however many jobs convert
// them: a target is its folder's identity and its name, so that two
// spellings of one folder meet. The files being made are kept by identity
// too, for a name that leads to one of them some other way (a link).
//
// Each claim keeps its name and who made it, and names that as a FILE or
// as a walked folder: a claim costs about a hundred bytes. Safe to use from
// every job at once.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "cli/options.h"
#include "platform/files/descriptor.h"

namespace domavex::cli {

class RunClaims {
 public:
  // Where a claim comes from: a FILE of the command line, or a file found
  // in a walked folder (see AddFolder).
  struct From {
    bool named;
    uint32_t number;  // the FILE's, or the folder's
  };
  enum class Role : uint8_t {
    Target,
    Source,  // a source, named or walked, so that no target of the run replaces it
  };
  struct Key {
    FileIdentity folder;
    std::string name;
    bool operator==(const Key&) const = default;
  };
  struct Claim {
    From from;
    Role role;
    uint32_t order = 0;  // claims made before this one; set by Add
  };
  using Entry = std::pair<const Key, Claim>;

  explicit RunClaims(const Options& options) : options_(options) {}

  // A walked folder, named by its path from the FILE (parent: nothing) or
  // by its name in its parent; gives its number for From.
  uint32_t AddFolder(std::optional<uint32_t> parent, const std::string& name);

  // Claims key, as the next in order; the claim made earlier instead, when
  // there is one (and nothing is claimed then).
  const Entry* Add(Key key, Claim claim, const Entry*& earlier);
  const Entry* Find(const Key& key) const;
  // The names from a walked folder's FILE down to it.
  std::vector<std::string> FolderChain(uint32_t folder) const;
  // The source that a target claim is made from, or the source a source
  // claim names, as the user gave it.
  std::string SourceOf(const Entry& entry) const;

  // A file made for the target claim (or for none) is being written; gone
  // again when it is not kept.
  void Making(const FileIdentity& file, const Entry* claim);
  void NotMaking(const FileIdentity& file);
  // Whether file is one this run made or is making, and for which claim.
  std::optional<const Entry*> MadeFor(const FileIdentity& file) const;

 private:
  struct KeyHash {
    size_t operator()(const Key& key) const;
  };
  struct FolderName {
    std::optional<uint32_t> parent;
    std::string name;
  };
  std::vector<std::string> ChainLocked(uint32_t folder) const;

  const Options& options_;
  mutable std::mutex mutex_;  // the claims and the folders
  std::unordered_map<Key, Claim, KeyHash> claims_;
  std::deque<FolderName> folders_;
  mutable std::mutex makingMutex_;
  std::unordered_map<FileIdentity, const Entry*, FileIdentityHash> making_;
};

}  // namespace domavex::cli
