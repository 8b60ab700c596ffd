// What a killed zul left under one of its temporary names
// (temporary_names.h), as a walk or a named FILE meets it. A file of a
// process that still runs is left alone (named only with -v). Of a
// process that is gone:
// - an unfinished target is removed when this invocation writes targets
//   into its folder, and told otherwise;
// - a converted source set aside by an interrupted --remove is removed by
//   an invocation with --remove once a file in the folder its targets go
//   to holds exactly what converting it as this invocation would gives
//   (its target, complete: the source went aside only after that); that
//   file is synced first, and the removal made durable. One that no such
//   file matches is kept, and its line is a failure: its bytes are still
//   there. Without --remove it is told, with what to do, -q or not.
#pragma once

#include <optional>
#include <string>

#include "platform/files/folders.h"
#include "zul/invocation.h"

namespace domavex::zul {

struct LeftoverPlace {
  int folder;         // the folder it lies in (or kWorkingFolder)
  std::string name;   // in it
  std::string shown;  // as messages show it
  // Where this invocation puts the targets of that folder's files, and
  // that folder as messages show it; nothing when it puts none.
  const Folder* targets;
  std::string targetsShown;
};

// The task that tells what became of it; nothing when there is nothing
// to tell.
std::optional<FileTask> MeetLeftover(Invocation& invocation, const LeftoverPlace& place);

}  // namespace domavex::zul
