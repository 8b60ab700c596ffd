// A folder that a walk made to mirror a source folder gets that folder's
// access and modification times once it is filled: once the walk has left
// it for good (every subfolder made in it) and the last of its files is in
// place. Whoever lets go of it last sets them, the walk or the job that
// put that file in place; so no list of folders is kept, and no folder is
// held open for it.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/files/descriptor.h"
#include "platform/files/folders.h"
#include "zul/invocation_output.h"

namespace domavex::zul {

class MirrorTimes {
 public:
  // source: the source folder as it was opened, before the walk read it;
  // shown: the mirror as messages name it.
  MirrorTimes(InvocationOutput& output, std::atomic<bool>& failed, const FileStatus& source,
              std::string shown)
      : output_(output), failed_(failed), source_(source), shown_(std::move(shown)) {}
  // Sets the times once Left was told; a failure is reported like any
  // other of the invocation.
  ~MirrorTimes();
  MirrorTimes(const MirrorTimes&) = delete;
  MirrorTimes& operator=(const MirrorTimes&) = delete;

  // The walk has left the mirror for good: it is name in parent, and is
  // the folder identity. Only the walk's thread calls it, before it lets
  // go of this.
  void Left(std::shared_ptr<const Folder> parent, std::string name, const FileIdentity& identity);

 private:
  InvocationOutput& output_;
  std::atomic<bool>& failed_;
  const FileStatus source_;
  const std::string shown_;
  std::shared_ptr<const Folder> parent_;
  std::string name_;
  FileIdentity identity_;
};

}  // namespace domavex::zul
