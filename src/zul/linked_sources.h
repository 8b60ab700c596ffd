// What --remove does with a source that has other names (hard links):
// removing one name leaves its bytes under the others, so such a source
// is refused unless -f. With -f each name the invocation converts goes,
// and at the end the invocation says of each such file how many names
// still hold it. Two names of one file in one invocation: the removal of
// the first changes the file's change time and link count, which the
// second's removal would take for a change of the file; the state the
// invocation's own removal left is taken for the one the second was read
// in.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/files/stream_files.h"
#include "zul/invocation_output.h"
#include "zul/options.h"

namespace domavex::zul {

// Without -f, a regular source that has other names is not converted:
// why, or nothing.
std::optional<std::string> RefuseLinkedSource(const Options& options, const FileStatus& source);

// The removals of sources with other names, from any job.
class LinkedRemovals {
 public:
  // RemoveSource for the name, which was read as read; order and shown:
  // the task's place and the name messages show.
  Removal Remove(int folder, const std::string& name, const FileStatus& read, size_t order,
                 const std::string& shown);
  // The state that the removal of another of its names left the file in,
  // where that removal found it as read: what a name read meanwhile may
  // find it in, though nothing changed its bytes; nothing otherwise.
  std::optional<FileStatus> LeftFrom(const FileStatus& read) const;
  // Once the invocation is done: a line for each file of which names are
  // left, -q or not.
  void Tell(const Options& options, InvocationOutput& output) const;

 private:
  struct Removed {
    FileStatus read;  // as the first name removed was read
    FileStatus left;  // as the last removal left it
    size_t order;     // the first name removed
    std::string shown;
  };
  mutable std::mutex mutex_;
  std::unordered_map<FileIdentity, Removed, FileIdentityHash> removed_;
};

}  // namespace domavex::zul
