// What the files of one run share, and one file of it as the command line
// names it or a walk finds it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "cli/converted_copy.h"
#include "cli/mirror_times.h"
#include "cli/options.h"
#include "cli/run_claims.h"
#include "cli/run_output.h"
#include "cli/target_names.h"
#include "platform/files/end_signals.h"
#include "platform/files/folders.h"

namespace domavex::cli {

// One file of a run, as the command line names it or a walk finds it; or
// a line the walk has for its place among them (a file skipped, a folder
// that failed), so that one job writes everything in the order found.
struct FileTask {
  size_t order = 0;                            // its place among the run's tasks
  size_t file = 0;                             // the number of the FILE it comes from
  bool walked = false;                         // found in a folder rather than named
  std::shared_ptr<const Folder> sourceFolder;  // nothing: the working folder
  std::string sourceName;                      // in it; "-": standard input
  std::shared_ptr<const Folder> targetFolder;  // nothing: the working folder
  int targetFolderError = 0;                   // the target's folder could not be opened
  bool targetFolderMade = false;               // made by this run, so that no target is there yet
  std::string targetName;                      // in it; "-": standard output
  // The source folder's times, for the folder made to mirror it, once
  // every file that goes into it is in place.
  std::shared_ptr<MirrorTimes> mirrorTimes;
  // The paths that messages show, from the working folder.
  std::string sourceShown;
  std::string targetShown;
  std::optional<RunClaims::Claim> claim;  // the target's
  // Keeps the walked folder's claims until the task is done; with it, the
  // file made is kept by its identity alone.
  std::shared_ptr<const FolderHold> claimsHeld;
  std::optional<std::string> note;  // a line for -v instead of a conversion
  std::optional<Failure> refusal;   // a failure found by the walk instead
};

// Of the files a run notes, the one found first, whatever order the jobs
// finish them in.
class OnceNamed {
 public:
  void Note(size_t order, const std::string& shown);
  std::optional<std::string> First() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::pair<size_t, std::string>> first_;
};

// What the files of one run share.
struct ConversionRun {
  const Options& options;
  EndSignals& signals;
  RunOutput& output;
  RunClaims& claims;
  std::atomic<bool> failed{false};
  // The first automatic file, in the order found, for which -t was given:
  // named once at the end, the same whichever job was done first.
  OnceNamed codingTypeUnused{};
  // Targets found by a walk that exist, left without a line of their own.
  std::atomic<int64_t> existingLeft{0};
  OverlapTurn overlap{};
};

}  // namespace domavex::cli
