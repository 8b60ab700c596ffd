#include "zul/target_opening.h"

#include <cerrno>

#include "platform/files/file_kinds.h"
#include "platform/messages/messages.h"
#include "zul/name_quoting.h"
#include "zul/target_decision.h"
#include "zul/target_failure.h"
#include "zul/target_names.h"

namespace domavex::zul {
namespace {

int DescriptorOf(const std::shared_ptr<const Folder>& folder) {
  return folder ? folder->Fd() : kWorkingFolder;
}

// Cipher bytes on a terminal are no use to the reader and can change the
// terminal's state; a plain file may be read there.
std::optional<Failure> RefuseTerminal(bool encrypting, const std::string& target,
                                      const StreamTarget& opened) {
  if (!encrypting || !opened.IsTerminal()) return std::nullopt;
  if (target == kStandardStream) {
    return Failure{
        Translated("standard output is a terminal: encrypted bytes are not written "
                   "to one (redirect or pipe them)")};
  }
  return Failure{TranslatedFormat(
      "%s is a terminal: encrypted bytes are not written to one (redirect or pipe them)",
      Quoted(target))};
}

// The source of an earlier target that name, a link, leads to.
std::optional<std::string> EarlierTargetLinkedTo(Invocation& invocation, const Conversion& task,
                                                 int folder) {
  const auto link = LinkAt(folder, task.targetName);
  if (!link || link->empty() || !task.claim) return std::nullopt;
  // The link's folder, as the link reads it from its own.
  const int from = link->starts_with('/') ? kWorkingFolder : folder;
  const auto leadsTo = StatusAt(from, FolderOf(*link), true);
  if (!leadsTo) return std::nullopt;
  const std::string name = BaseName(*link);
  const auto claimed = invocation.claims.Find({leadsTo->identity, name});
  if (!claimed || claimed->role != ClaimedNames::Role::Target ||
      claimed->order > task.claim->order) {
    return std::nullopt;
  }
  return invocation.claims.SourceOf(*claimed, name);
}

// What is at the target's name. In a folder this invocation made, only
// its own files are, and the walk gave each a name of its own: nothing to
// look up. Whatever appears there meanwhile is kept when the file is put
// in place, unless -f.
TargetSight LookAtTarget(Invocation& invocation, const Conversion& task, const FileStatus& source) {
  TargetSight sight;
  if (task.targetName == kStandardStream || task.targetFolderError != 0 || task.targetFolderMade) {
    return sight;
  }
  const int folder = DescriptorOf(task.targetFolder);
  int lookUp = ENOENT;
  sight.existing = StatusAt(folder, task.targetName, false, &lookUp);
  if (sight.existing && sight.existing->kind == FileKind::Link) {
    sight.link = true;
    sight.linkToEarlierTargetOf = EarlierTargetLinkedTo(invocation, task, folder);
    if (sight.linkToEarlierTargetOf) return sight;
    sight.throughDescriptor = LinkLeadsToDescriptor(folder, task.targetName);
    sight.existing = StatusAt(folder, task.targetName, true, &lookUp);
  }
  if (!sight.existing) {
    sight.lookUpError = lookUp == ENOENT ? 0 : lookUp;
    return sight;
  }
  sight.sameAsSource = sight.existing->identity == source.identity;
  sight.made = invocation.claims.MadeFor(sight.existing->identity);
  return sight;
}

std::optional<Failure> UseStandardOutput(const FileStatus& source, bool encrypting,
                                         StreamTarget& target) {
  if (auto failure = OnTarget(kStandardStream, [&] { target.UseStandardOutput(); })) {
    return failure;
  }
  // A terminal first: typed into, it is source and target at once.
  if (auto failure = RefuseTerminal(encrypting, kStandardStream, target)) return failure;
  if (target.Status().identity == source.identity) {
    return Failure{Translated("source and target are the same file")};
  }
  return std::nullopt;
}

std::optional<Failure> OpenInPlace(Invocation& invocation, const Conversion& task,
                                   const FileStatus& existing, bool encrypting,
                                   StreamTarget& target) {
  FileStatus opened;
  if (auto failure = OnTarget(task.targetShown, [&] {
        opened = target.OpenInPlace(DescriptorOf(task.targetFolder), task.targetName,
                                    invocation.signals);
      })) {
    return failure;
  }
  if (opened.identity != existing.identity) {
    return Failure{TranslatedFormat("%s changed while it was opened", Quoted(task.targetShown))};
  }
  if (auto failure = RefuseTerminal(encrypting, task.targetShown, target)) return failure;
  if (!opened.IsRegular()) return std::nullopt;
  return OnTarget(task.targetShown, [&] { target.Empty(); });
}

}  // namespace

std::optional<Outcome> OpenTarget(Invocation& invocation, const Conversion& task,
                                  const FileStatus& source, bool encrypting, StreamTarget& target,
                                  TargetPlace& place) {
  const TargetDecision decision =
      DecideTarget(LookAtTarget(invocation, task, source), task, invocation.options);
  const std::optional<Failure> failure = std::visit(
      Visitor{
          [&](const WriteStandardOutput&) { return UseStandardOutput(source, encrypting, target); },
          [&](const WriteNewFile& write) -> std::optional<Failure> {
            place = {true, write.replaced};
            return std::nullopt;
          },
          [&](const WriteInPlace& write) {
            return OpenInPlace(invocation, task, write.existing, encrypting, target);
          },
          [](const LeaveExisting&) -> std::optional<Failure> { return std::nullopt; },
          [](const Failure& refused) -> std::optional<Failure> { return refused; }},
      decision);
  if (failure) return *failure;
  if (std::holds_alternative<LeaveExisting>(decision)) return ExistingLeft{};
  return std::nullopt;
}

}  // namespace domavex::zul
