#include "zul/target_decision.h"

#include "platform/files/folders.h"
#include "platform/messages/messages.h"
#include "zul/name_quoting.h"
#include "zul/target_failure.h"

namespace domavex::zul {
namespace {

// An existing target that -f would replace. When the source is to go, an
// invocation that was ended before it could remove it may have left the
// target complete.
Failure ExistingTarget(const Conversion& task, const Options& options) {
  if (options.remove) {
    return {TranslatedFormat(
        "%s exists (-f replaces it; a target left by an interrupted --remove is complete)",
        Quoted(task.targetShown))};
  }
  return {TranslatedFormat("%s exists (-f replaces it)", Quoted(task.targetShown))};
}

// What an existing target that is no regular file becomes: a folder is
// refused; a named pipe, a socket and a character device (a terminal,
// /dev/null) are written where they are, as streams, and so is whatever a
// link through an open descriptor leads to (/dev/stdout), a regular file
// then emptied first; a block device holds a file system or someone's
// data, and is written only with -f. In a walked tree, or when the source
// is to go, only a regular file of the target's own will do: the source
// never goes for output written into something else.
TargetDecision InPlace(const TargetSight& sight, const Conversion& task, const Options& options) {
  const FileStatus& existing = *sight.existing;
  if (existing.IsDirectory()) {
    return Failure{TranslatedFormat("%s is a folder", Quoted(task.targetShown))};
  }
  if ((task.walked || options.remove) && sight.throughDescriptor) {
    return Failure{TranslatedFormat("%s leads to a descriptor, not to a file of its own",
                                    Quoted(task.targetShown))};
  }
  if (task.walked || options.remove) {
    return Failure{
        TranslatedFormat("%s exists and is not a regular file", Quoted(task.targetShown))};
  }
  if (existing.kind == FileKind::BlockDevice && !options.force) {
    return Failure{
        TranslatedFormat("%s is a block device (-f writes to it)", Quoted(task.targetShown))};
  }
  return WriteInPlace{existing};
}

Failure MadeFailure(const ClaimedNames::Made& made, const Conversion& task) {
  if (!made.source) {
    return Failure{TranslatedFormat("%s was just made in this run", Quoted(task.targetShown))};
  }
  return Failure{
      TranslatedFormat("%s was just made from %s", Quoted(task.targetShown), Quoted(*made.source))};
}

}  // namespace

std::optional<Failure> ReplacesMadeFile(Invocation& invocation, const Conversion& task) {
  const int folder = task.targetFolder ? task.targetFolder->Fd() : kWorkingFolder;
  const auto there = StatusAt(folder, task.targetName, false);
  if (!there) return std::nullopt;
  if (const auto made = invocation.claims.MadeFor(there->identity)) return MadeFailure(*made, task);
  // Such a file system gives each spelling an identity of its own (FUSE),
  // so that another target of the run is told by its name alone.
  if (const auto other = EntrySpeltOtherwise(folder, task.targetName)) {
    return Failure{TranslatedFormat("%s would replace %s, whose name differs only in case",
                                    Quoted(task.targetShown), Quoted(*other))};
  }
  return std::nullopt;
}

TargetDecision DecideTarget(const TargetSight& sight, const Conversion& task,
                            const Options& options) {
  if (task.targetName == kStandardStream) return WriteStandardOutput{};
  if (task.targetFolderError != 0) {
    return TargetFailure(task.targetShown, task.targetFolderError, FileStep::Create);
  }
  // A target that is a link to the target of a file before it would be
  // written through the link or replace it, depending on which job came
  // first: it is refused whatever the jobs do.
  if (sight.linkToEarlierTargetOf) {
    return Failure{TranslatedFormat("%s leads to the target of %s", Quoted(task.targetShown),
                                    Quoted(*sight.linkToEarlierTargetOf))};
  }
  // Neither replaced (it leads to no regular file) nor written through
  // into a file it would make, as cp does not.
  if (sight.link && !sight.existing && sight.lookUpError == 0) {
    return Failure{
        TranslatedFormat("%s is a symbolic link that leads nowhere", Quoted(task.targetShown))};
  }
  if (!sight.existing && sight.lookUpError != 0) {
    return TargetFailure(task.targetShown, sight.lookUpError, FileStep::Create);
  }
  if (!sight.existing) return WriteNewFile{};
  if (sight.sameAsSource) return Failure{Translated("source and target are the same file")};
  // A name that leads to a file this invocation made or is making, other
  // than by the target's own claim (a link to it, say).
  if (sight.made) return MadeFailure(*sight.made, task);
  if (sight.throughDescriptor || !sight.existing->IsRegular()) {
    return InPlace(sight, task, options);
  }
  if (!options.force) {
    if (task.walked && !options.verbose) return LeaveExisting{};
    return ExistingTarget(task, options);
  }
  return WriteNewFile{sight.existing};
}

}  // namespace domavex::zul
