// The folders a walk makes under OUT to mirror the source folders, and
// what they get from them: the source's permission bits and access list,
// and its times once filled (see MirrorTimes). Until every job is done
// with a mirror, its owner may write, search and read it whatever the
// source allows; Finish gives it its mode at last. Also every folder the
// invocation writes targets into, which no walk enters.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/files/folders.h"
#include "zul/invocation.h"
#include "zul/mirror_times.h"

namespace domavex::zul {

// "cannot create TARGET: reason", for a folder or a file of the walk.
Failure CannotCreate(const std::string& target, int error);

class MirrorFolders {
 public:
  explicit MirrorFolders(Invocation& invocation) : invocation_(invocation) {}

  // Makes name in the folder open as parent to mirror source (shown as
  // shown; folderNumber in the claims' folder table, under mirrorRoot, its
  // FILE's mirror), or takes the folder there; isNew tells which.
  std::optional<Failure> Make(int parent, const std::string& name, const std::string& shown,
                              const Folder& source, uint32_t folderNumber,
                              const std::string& mirrorRoot, Folder& made, bool& isNew);
  // What keeps the times of source for its mirror, shown as shown, when
  // the walk made it.
  std::shared_ptr<MirrorTimes> TimesFor(const Folder& source, const std::string& shown,
                                        bool made) const;
  // A folder targets go into (OUT, a mirror).
  void TakesTargets(const FileIdentity& folder) { targetFolders_.insert(folder); }
  bool GetsTargets(const FileIdentity& folder) const { return targetFolders_.contains(folder); }
  // A mirror whose source the owner could not write, search or read gets
  // its mode once every job is done.
  void Finish();

 private:
  struct FolderMode {
    uint32_t folder;     // in the claims' folder table
    std::string mirror;  // the path of its FILE's mirror
    FileIdentity identity;
    uint32_t mode;
  };

  Invocation& invocation_;
  std::unordered_set<FileIdentity, FileIdentityHash> targetFolders_;
  std::vector<FolderMode> modes_;
};

}  // namespace domavex::zul
