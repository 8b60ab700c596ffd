// The rules that decide what becomes of a conversion's target, as a pure
// function of what is at its name, the task and the options: never the
// source, never a file this invocation made, an existing file only with
// -f; a stream or a device is written where it is. The converter looks
// at the name (TargetSight), asks DecideTarget, and acts on the answer.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "platform/files/descriptor.h"
#include "zul/invocation.h"
#include "zul/options.h"

namespace domavex::zul {

// What the converter found at the target's name, before anything is
// written there.
struct TargetSight {
  // The name could not be looked up (other than by its absence): the
  // error number.
  int lookUpError = 0;
  bool link = false;  // the name is a symbolic link
  // A link to the target of a conversion before this one in the
  // invocation: that conversion's source, as the user gave it.
  std::optional<std::string> linkToEarlierTargetOf;
  bool throughDescriptor = false;      // a link through an open descriptor (/dev/stdout)
  std::optional<FileStatus> existing;  // what the name leads to, links followed
  bool sameAsSource = false;           // existing is the source itself
  // existing is a file this invocation made or is making, from this
  // source (nothing: no longer kept).
  std::optional<ClaimedNames::Made> made;
};

// Written to standard output, where the stream is.
struct WriteStandardOutput {};
// A new file, under a temporary name, put in place when complete; it
// replaces what it names, if anything.
struct WriteNewFile {
  std::optional<FileStatus> replaced;
};
// An existing stream or device (or what a descriptor link leads to),
// written where it is; a regular file emptied first.
struct WriteInPlace {
  FileStatus existing;
};
// An existing target a walk leaves as it is (see ExistingLeft).
struct LeaveExisting {};
using TargetDecision =
    std::variant<WriteStandardOutput, WriteNewFile, WriteInPlace, LeaveExisting, Failure>;

TargetDecision DecideTarget(const TargetSight& sight, const Conversion& task,
                            const Options& options);

// For a target that replaces what has its name (-f), just before it does:
// a failure when that is a file this invocation made meanwhile, as another
// target of the run is where names differ only in case to the file system
// (FAT) and not to the run. Nothing otherwise.
std::optional<Failure> ReplacesMadeFile(Invocation& invocation, const Conversion& task);

}  // namespace domavex::zul
