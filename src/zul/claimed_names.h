// What one invocation has taken on, so that no two of its files get one target,
// nothing it makes is converted again as a source, and nothing it reads is
// replaced under it. Targets are claimed in the order the command line and
// the walk give the files, which is the same however many jobs convert
// them: a claim is its folder's identity and a name in it, so that two
// spellings of one folder meet.
//
// The claims of one folder are kept together, so that those a walk made
// there can go at once when nothing later in the invocation can reach the folder
// (see FolderHold); the folder's identity stays, so that reaching it again
// by another way (a mount of it elsewhere, a rename) is seen. The files
// being made and made are kept by identity, for a name that leads to one
// of them some other way (a link, a rename): with the source they come
// from where that is kept, and by their identity alone (a few bytes)
// where it is not, to the end of the invocation.
//
// Claims are spread over shards by folder and made files by identity,
// each with its own lock, so that the jobs seldom wait for each other.
// Safe to use from every job at once.
//
// Nothing here hands out a pointer or a reference into its tables: every
// query answers with a copy (a Claim, a Made, a path), taken under its
// shard's lock, so a claim may be added, forgotten or rehashed by another
// job at any moment. What points here is the object itself: FolderHold
// and MakingMark keep it by reference, so it stays where it is (its locks
// make it neither copyable nor movable) and outlives every task of the
// invocation.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/files/descriptor.h"
#include "zul/identity_set.h"
#include "zul/options.h"

namespace domavex::zul {

class ClaimedNames {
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
  };
  struct Claim {
    From from;
    Role role;
    uint32_t order = 0;  // claims made before this one; set by Add
  };
  // A file this invocation made or is making: the source it comes from, as the
  // user gave it, or nothing once that is no longer kept.
  struct Made {
    std::optional<std::string> source;
  };

  explicit ClaimedNames(const Options& options) : options_(options) {}

  // A walked folder, named by its path from the FILE (parent: nothing) or
  // by its name in its parent; gives its number for From.
  uint32_t AddFolder(std::optional<uint32_t> parent, const std::string& name);
  // The names from a walked folder's FILE down to it.
  std::vector<std::string> FolderChain(uint32_t folder) const;

  // Claims key as the next in order, and sets claim's order; the claim
  // made earlier instead, when there is one (and nothing is claimed then).
  std::optional<Claim> Add(const Key& key, Claim& claim);
  std::optional<Claim> Find(const Key& key) const;
  // The source that the claim of name comes from (that of a target claim
  // is found from the target's name), as the user gave it.
  std::string SourceOf(const Claim& claim, const std::string& name) const;

  // The claims that walks made in folder go; those of named FILEs stay.
  void Forget(const FileIdentity& folder);
  // Whether folder's walked claims went.
  bool Forgotten(const FileIdentity& folder) const;

  // A file is being made from source (as messages name it). Once Kept it
  // is one the invocation made: with its source when keepSource, by its identity
  // alone otherwise. Gone again when it is not kept.
  void Making(const FileIdentity& file, std::string source, bool keepSource);
  void Kept(const FileIdentity& file);
  void NotMaking(const FileIdentity& file);
  // Whether file is one this invocation made or is making, and from what.
  std::optional<Made> MadeFor(const FileIdentity& file) const;

 private:
  static constexpr size_t kShards = 16;
  struct FolderClaims {
    std::unordered_map<std::string, Claim> names;
    bool named = false;  // holds a claim of a named FILE
  };
  struct ClaimShard {
    mutable std::mutex mutex;
    std::unordered_map<FileIdentity, FolderClaims, FileIdentityHash> folders;
    IdentitySet forgotten;
  };
  struct MadeFile {
    std::string source;
    bool keepSource;
  };
  struct MadeShard {
    mutable std::mutex mutex;
    // Being made, and made with their sources kept.
    std::unordered_map<FileIdentity, MadeFile, FileIdentityHash> files;
    IdentitySet made;  // made, by identity alone
  };
  struct FolderName {
    std::optional<uint32_t> parent;
    std::string name;
  };
  static size_t ShardOf(const FileIdentity& identity);
  std::vector<std::string> ChainLocked(uint32_t folder) const;

  const Options& options_;
  std::atomic<uint32_t> order_{0};
  std::array<ClaimShard, kShards> claims_;
  std::array<MadeShard, kShards> made_;
  mutable std::mutex foldersMutex_;
  std::deque<FolderName> folders_;
};

// Keeps the claims of a walked folder and of the folder its targets go
// into while anything holds it: the walk while it gives the folder's
// files, and each of their tasks until it is done. The last to let go
// forgets them, in whichever thread.
class FolderHold {
 public:
  FolderHold(ClaimedNames& claims, const FileIdentity& source, const FileIdentity& mirror)
      : claims_(claims), source_(source), mirror_(mirror) {}
  ~FolderHold();
  FolderHold(const FolderHold&) = delete;
  FolderHold& operator=(const FolderHold&) = delete;

 private:
  ClaimedNames& claims_;
  FileIdentity source_;
  FileIdentity mirror_;
};

}  // namespace domavex::zul
