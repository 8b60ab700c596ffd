// The model of one call of zul: what its files share (Invocation), and its
// tasks, each one of its kinds, as the command line names them or a walk
// finds them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "copy/overlap_turn.h"
#include "platform/files/end_signals.h"
#include "platform/files/folders.h"
#include "zul/claimed_names.h"
#include "zul/invocation_output.h"
#include "zul/linked_sources.h"
#include "zul/mirror_times.h"
#include "zul/options.h"
#include "zul/shared_syncs.h"

namespace domavex::zul {

// A file that cannot be converted, with the reason zul reports. The
// message is about the source unless it names another subject (standard
// output, say).
struct Failure {
  std::string reason;
  std::string subject = {};
};

// One file to convert, as the command line names it or a walk finds it.
struct Conversion {
  size_t order = 0;                            // its place among the invocation's tasks
  size_t file = 0;                             // the number of the FILE it comes from
  bool walked = false;                         // found in a folder rather than named
  std::shared_ptr<const Folder> sourceFolder;  // nothing: the working folder
  std::string sourceName;                      // in it; "-": standard input
  std::shared_ptr<const Folder> targetFolder;  // nothing: the working folder
  int targetFolderError = 0;                   // the target's folder could not be opened
  bool targetFolderMade = false;               // made by this invocation, so no target is there yet
  std::string targetName;                      // in it; "-": standard output
  // The source folder's times, for the folder made to mirror it, once
  // every file that goes into it is in place.
  std::shared_ptr<MirrorTimes> mirrorTimes;
  // The paths that messages show, from the working folder.
  std::string sourceShown;
  std::string targetShown;
  std::optional<ClaimedNames::Claim> claim;  // the target's
  // Keeps the walked folder's claims until the task is done; with it, the
  // file made is kept by its identity alone.
  std::shared_ptr<const FolderHold> claimsHeld;
};

// A line for -v in place of a conversion (a file the walk skips), or
// one that tells of what a killed zul left.
struct Note {
  std::string line;
  bool alert = false;  // a warning that -q keeps: a file's bytes are left
};

// A failure the walk or the command line found before any file was
// opened, about the source shown unless it names its own subject.
struct Refusal {
  std::string sourceShown;
  Failure failure;
};

// A task has its place among the others, so that one job writes
// everything in the order found.
using FileTask = std::variant<Conversion, Note, Refusal>;

// What converting one file came to. Only an end signal ends a conversion
// otherwise (EndRequested).
struct Done {};
struct Skipped {
  FileKind kind;  // a walked file that is no longer a regular file when it is opened
};
// An existing target found by a walk, left without a line of its own
// unless -v asks for one: a second invocation over a tree would otherwise
// write a line for each of its files.
struct ExistingLeft {};
using Outcome = std::variant<Done, Failure, Skipped, ExistingLeft>;

// One callable per kind, for std::visit over a task or an outcome.
template <typename... Kinds>
struct Visitor : Kinds... {
  using Kinds::operator()...;
};
template <typename... Kinds>
Visitor(Kinds...) -> Visitor<Kinds...>;

// Of the files an invocation notes, the one found first, whatever order
// the jobs finish them in.
class OnceNamed {
 public:
  void Note(size_t order, const std::string& shown);
  std::optional<std::string> First() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::pair<size_t, std::string>> first_;
};

// What the files of one invocation share.
struct Invocation {
  const Options& options;
  EndSignals& signals;
  InvocationOutput& output;
  ClaimedNames& claims;
  std::atomic<bool> failed{false};
  // The first automatic file, in the order found, for which -t was given:
  // named once at the end, the same whichever job was done first.
  OnceNamed codingTypeUnused{};
  // Targets found by a walk that exist, left without a line of their own.
  std::atomic<int64_t> existingLeft{0};
  copy::OverlapTurn overlap{};
  // Sources with other names that --remove -f removed.
  LinkedRemovals linkedRemovals{};
  SharedSyncs syncs{};
};

}  // namespace domavex::zul
