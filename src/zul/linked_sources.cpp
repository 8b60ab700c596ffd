/*
 * Decides whether a source with several hard links may be converted under --remove, and removes
 * the names of such files one by one. A table keyed by file identity pairs the state a file was
 * read in with the state the latest removal left. Remove fills it, LeftFrom looks a read state up
 * in it, and Tell reports from it, so Tell has to come after the last removal.
 */
#include "zul/linked_sources.h"

#include <algorithm>
#include <vector>

#include "platform/messages/messages.h"
#include "zul/error_line.h"
#include "zul/name_quoting.h"

namespace domavex::zul {

std::optional<std::string> RefuseLinkedSource(const Options& options, const FileStatus& source) {
  // The count includes the name itself, so 1 means no other name holds the bytes.
  if (!options.remove || options.force || !source.IsRegular() || source.links < 2) {
    return std::nullopt;
  }
  const uint64_t others = source.links - 1;
  const std::string count = std::to_string(others);
  if (options.command == Command::Encrypt) {
    return TranslatedCountFormat(
        "it has %s other name (a hard link), which would keep the plain text: not converted "
        "(-f converts it and removes this name only)",
        "it has %s other names (hard links), which would keep the plain text: not converted "
        "(-f converts it and removes this name only)",
        others, count);
  }
  return TranslatedCountFormat(
      "it has %s other name (a hard link), which would keep the encrypted file: not converted "
      "(-f converts it and removes this name only)",
      "it has %s other names (hard links), which would keep the encrypted file: not converted "
      "(-f converts it and removes this name only)",
      others, count);
}

// One name at a time for such files, so that each removal finds the state
// the one before it left.
Removal LinkedRemovals::Remove(int folder, const std::string& name, const FileStatus& read,
                               size_t order, const std::string& shown) {
  if (read.links < 2) return RemoveSource(folder, name, read);
  // Held across RemoveSource too, so that no other job removes a second name between the lookup
  // and the update of the record.
  const std::lock_guard lock(mutex_);
  const auto earlier = removed_.find(read.identity);
  // Read before the invocation removed another of its names: what that
  // removal left stands for what was read, as nothing else changed it
  // while the first name was read and looked at.
  const bool readBefore = earlier != removed_.end() && SameState(earlier->second.read, read);
  // With two names read at 3 links, removing the first leaves 2, so the second is removed against
  // the state with 2.
  const FileStatus& expected = readBefore ? earlier->second.left : read;
  Removal removal = RemoveSource(folder, name, expected);
  if (removal.outcome != Removal::Done) return removal;
  // Stands in when RemoveSource hands back no state: the expected one with one link fewer.
  FileStatus left = expected;
  left.links = expected.links - 1;
  if (removal.left) left = *removal.left;
  if (earlier == removed_.end()) {
    removed_.emplace(read.identity, Removed{read, left, order, shown});
  } else {
    // This name was read in another state than the recorded one, so later names are compared with
    // this newer state.
    if (!readBefore) earlier->second.read = read;
    earlier->second.left = left;
    // Jobs may get here in any order; the lowest order decides which name the message shows.
    if (order < earlier->second.order) {
      earlier->second.order = order;
      earlier->second.shown = shown;
    }
  }
  return removal;
}

std::optional<FileStatus> LinkedRemovals::LeftFrom(const FileStatus& read) const {
  if (read.links < 2) return std::nullopt;
  const std::lock_guard lock(mutex_);
  const auto earlier = removed_.find(read.identity);
  if (earlier == removed_.end() || !SameState(earlier->second.read, read)) return std::nullopt;
  return earlier->second.left;
}

void LinkedRemovals::Tell(const Options& options, InvocationOutput& output) const {
  const std::lock_guard lock(mutex_);
  // Pointers into the map, good while the lock keeps Remove from changing it.
  std::vector<const Removed*> kept;
  for (const auto& [identity, removed] : removed_) {
    if (removed.left.links > 0) kept.push_back(&removed);
  }
  // The map has no order of its own; sorting makes the lines follow the tasks.
  std::sort(kept.begin(), kept.end(),
            [](const Removed* a, const Removed* b) { return a->order < b->order; });
  for (const Removed* removed : kept) {
    const uint64_t n = removed->left.links;
    const std::string count = std::to_string(n);
    output.Alert(ErrorLine(
        SourceName(removed->shown),
        options.command == Command::Encrypt
            ? TranslatedCountFormat(
                  "removed, but the file keeps %s other name (a hard link), which still holds "
                  "the plain text",
                  "removed, but the file keeps %s other names (hard links), which still hold "
                  "the plain text",
                  n, count)
            : TranslatedCountFormat(
                  "removed, but the file keeps %s other name (a hard link), which still holds "
                  "the encrypted file",
                  "removed, but the file keeps %s other names (hard links), which still hold "
                  "the encrypted file",
                  n, count)));
  }
}

}  // namespace domavex::zul
