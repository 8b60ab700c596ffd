#include "cli/file_conversion.h"

#include <cerrno>
#include <new>
#include <utility>

#include "cli/converted_copy.h"
#include "cli/name_quoting.h"
#include "cli/skip_notes.h"
#include "cli/target_mode.h"
#include "format/coding_type.h"
#include "format/header.h"
#include "platform/files/file_kinds.h"
#include "platform/files/stream_files.h"
#include "platform/messages/messages.h"

namespace domavex::cli {
namespace {

struct Plan {
  bool encrypting;
  int16_t variant;
  HeaderBytes header{};
  bool codingTypeUnused = false;
};

// Decrypting: the header is read and judged before anything is created.
Plan PlanDecryption(const Options& options, StreamSource& source, uint8_t* block,
                    EndSignals& signals) {
  Plan plan{false, 0, {}};
  const size_t got = source.Read(block, kHeaderSize, signals);
  const HeaderFault fault = JudgeHeader(block, got);
  if (fault != HeaderFault::None) {
    throw Failure{TranslatedFormat("not a zul file: %s", Translated(HeaderFaultReason(fault)))};
  }
  std::copy(block, block + kHeaderSize, plan.header.begin());
  const bool directEntry = IsDirectEntry(plan.header);
  const std::string headerType = HeaderCodingType(plan.header).value_or("");
  if (directEntry) {
    if (!options.codingType) {
      throw Failure{Translated("direct-entry file: its coding type is needed (-t TYPE)")};
    }
    if (*options.codingType != headerType) {
      throw Failure{
          TranslatedFormat("direct-entry file: %s is not its coding type", *options.codingType)};
    }
  }
  plan.codingTypeUnused = !directEntry && options.codingType.has_value();
  const std::string typed = options.codingType.value_or("");
  const std::string_view opening = OpeningCodingType(directEntry, headerType, typed);
  plan.variant =
      DecryptingVariant(plan.header[kVersionByte], EncryptingVariant(opening).value_or(0));
  return plan;
}

Plan PlanEncryption(const Options& options) {
  const std::string codingType = options.codingType.value_or(kDefaultCodingType);
  Plan plan{true, EncryptingVariant(codingType).value_or(0), {}};
  FillHeader(plan.header, options.directEntry, codingType);
  return plan;
}

int DescriptorOf(const std::shared_ptr<const Folder>& folder) {
  return folder ? folder->Fd() : kWorkingFolder;
}

// A failed step of the target names the target and what was being done:
// the message itself is about the source. Standard output is its own
// subject.
Failure TargetFailure(const std::string& target, int errnoValue, FileStep step) {
  if (target == kStandardStream) return {ErrorText(errnoValue), TargetName(target)};
  const std::string name = Quoted(target);
  const std::string reason = ErrorText(errnoValue);
  switch (step) {
    case FileStep::Create:
      return {TranslatedFormat("cannot create %s: %s", name, reason)};
    case FileStep::Write:
      return {TranslatedFormat("cannot write %s: %s", name, reason)};
    case FileStep::Open:
    case FileStep::Read:
      break;
  }
  return {TranslatedFormat("cannot open %s: %s", name, reason)};
}

template <typename Step>
void OnTarget(const std::string& target, Step step) {
  try {
    step();
  } catch (const FileError& error) {
    throw TargetFailure(target, error.errnoValue, error.step);
  }
}

// Cipher bytes on a terminal are no use to the reader and can change the
// terminal's state; a plain file may be read there.
void RefuseTerminal(bool encrypting, const std::string& target, const StreamTarget& opened) {
  if (!encrypting || !opened.IsTerminal()) return;
  if (target == kStandardStream) {
    throw Failure{
        Translated("standard output is a terminal: encrypted bytes are not written "
                   "to one (redirect or pipe them)")};
  }
  throw Failure{TranslatedFormat(
      "%s is a terminal: encrypted bytes are not written to one (redirect or pipe them)",
      Quoted(target))};
}

void RefuseSameFile(const FileIdentity& target, const FileStatus& source) {
  if (target == source.identity) throw Failure{Translated("source and target are the same file")};
}

// A name that leads to a file this run made or is making, other than by
// the target's own claim (a link to it, say).
void RefuseMade(ConversionRun& run, const FileTask& task, const FileIdentity& existing) {
  const auto made = run.claims.MadeFor(existing);
  if (!made) return;
  if (!made->source) {
    throw Failure{TranslatedFormat("%s was just made in this run", Quoted(task.targetShown))};
  }
  throw Failure{TranslatedFormat("%s was just made from %s", Quoted(task.targetShown),
                                 Quoted(*made->source))};
}

// A target that is a link to the target of a file before it in the run
// would be written through the link or replace it, depending on which job
// came first: it is refused whatever the jobs do.
void RefuseLinkToClaim(ConversionRun& run, const FileTask& task, int folder) {
  const auto link = LinkAt(folder, task.targetName);
  if (!link || link->empty() || !task.claim) return;
  // The link's folder, as the link reads it from its own.
  const int from = link->starts_with('/') ? kWorkingFolder : folder;
  const auto leadsTo = StatusAt(from, FolderOf(*link), true);
  if (!leadsTo) return;
  const std::string name = BaseName(*link);
  const auto claimed = run.claims.Find({leadsTo->identity, name});
  if (!claimed || claimed->role != RunClaims::Role::Target || claimed->order > task.claim->order) {
    return;
  }
  throw Failure{TranslatedFormat("%s leads to the target of %s", Quoted(task.targetShown),
                                 Quoted(run.claims.SourceOf(*claimed, name)))};
}

// What an existing target that is no regular file becomes: a folder is
// refused; a named pipe, a socket and a character device (a terminal,
// /dev/null) are written where they are, as streams, and so is whatever a
// link through an open descriptor leads to (/dev/stdout), a regular file
// then emptied first; a block device holds a file system or someone's
// data, and is written only with -f. In a walked tree, or when the source
// is to go, only a regular file of the target's own will do: the source
// never goes for output written into something else.
void OpenExistingInPlace(ConversionRun& run, const FileTask& task, const FileStatus& existing,
                         bool throughDescriptor, bool encrypting, StreamTarget& target) {
  if (existing.IsDirectory()) {
    throw Failure{TranslatedFormat("%s is a folder", Quoted(task.targetShown))};
  }
  if ((task.walked || run.options.remove) && throughDescriptor) {
    throw Failure{TranslatedFormat("%s leads to a descriptor, not to a file of its own",
                                   Quoted(task.targetShown))};
  }
  if (task.walked || run.options.remove) {
    throw Failure{
        TranslatedFormat("%s exists and is not a regular file", Quoted(task.targetShown))};
  }
  if (existing.kind == FileKind::BlockDevice && !run.options.force) {
    throw Failure{
        TranslatedFormat("%s is a block device (-f writes to it)", Quoted(task.targetShown))};
  }
  FileStatus opened;
  OnTarget(task.targetShown, [&] {
    opened = target.OpenInPlace(DescriptorOf(task.targetFolder), task.targetName, run.signals);
  });
  if (opened.identity != existing.identity) {
    throw Failure{TranslatedFormat("%s changed while it was opened", Quoted(task.targetShown))};
  }
  RefuseTerminal(encrypting, task.targetShown, target);
  if (opened.IsRegular()) OnTarget(task.targetShown, [&] { target.Empty(); });
}

// An existing target that -f would replace. When the source is to go, a
// run that was ended before it could remove it may have left the target
// complete.
Failure ExistingTarget(const ConversionRun& run, const FileTask& task) {
  if (run.options.remove) {
    return {TranslatedFormat(
        "%s exists (-f replaces it; a target left by an interrupted --remove is complete)",
        Quoted(task.targetShown))};
  }
  return {TranslatedFormat("%s exists (-f replaces it)", Quoted(task.targetShown))};
}

// An existing target found by a walk is left without a line of its own,
// unless -v asks for one: a second run over a tree would otherwise write a
// line for each of its files.
struct ExistingLeft {};

// Where the target's bytes go: a new file (which may replace one), or a
// stream or device written where it is.
struct TargetPlace {
  bool newFile = false;
  bool replacing = false;
};

// Keeps the file being made known to the run as one of its own until it is
// in place, and forgets it when it is not. A walked folder's files whose
// claims go are kept by identity alone.
class MakingMark {
 public:
  MakingMark(RunClaims& claims, const FileIdentity& file, const FileTask& task)
      : claims_(claims), file_(file) {
    claims_.Making(file_, task.sourceShown, task.claimsHeld == nullptr);
  }
  ~MakingMark() {
    if (!kept_) claims_.NotMaking(file_);
  }
  MakingMark(const MakingMark&) = delete;
  MakingMark& operator=(const MakingMark&) = delete;
  void Keep() {
    claims_.Kept(file_);
    kept_ = true;
  }

 private:
  RunClaims& claims_;
  FileIdentity file_;
  bool kept_ = false;
};

// Opens the target so that nothing is replaced that may not be: never the
// source, never a file this run made, an existing file only with -f, and a
// new file under a temporary name with no more access than the source
// gives.
TargetPlace OpenTarget(ConversionRun& run, const FileTask& task, const StreamSource& source,
                       bool encrypting, StreamTarget& target, std::optional<MakingMark>& making) {
  const FileStatus& sourceStatus = source.Status();
  if (task.targetName == kStandardStream) {
    OnTarget(task.targetName, [&] {
      target.UseStandardOutput();
      RefuseSameFile(target.Status().identity, sourceStatus);
    });
    RefuseTerminal(encrypting, task.targetName, target);
    return {};
  }
  if (task.targetFolderError != 0) {
    throw TargetFailure(task.targetShown, task.targetFolderError, FileStep::Create);
  }
  const int folder = DescriptorOf(task.targetFolder);
  int lookUp = ENOENT;
  // In a folder this run made, only its own files are, and the walk gave
  // each a name of its own: nothing to look up. Whatever appears there
  // meanwhile is kept when the file is put in place, unless -f.
  auto existing =
      task.targetFolderMade ? std::nullopt : StatusAt(folder, task.targetName, false, &lookUp);
  bool throughDescriptor = false;
  if (existing && existing->kind == FileKind::Link) {
    RefuseLinkToClaim(run, task, folder);
    throughDescriptor = LinkLeadsToDescriptor(folder, task.targetName);
    existing = StatusAt(folder, task.targetName, true, &lookUp);
    // Neither replaced (it leads to no regular file) nor written through
    // into a file it would make, as cp does not.
    if (!existing && lookUp == ENOENT) {
      throw Failure{
          TranslatedFormat("%s is a symbolic link that leads nowhere", Quoted(task.targetShown))};
    }
  }
  if (!existing && lookUp != ENOENT) {
    throw TargetFailure(task.targetShown, lookUp, FileStep::Create);
  }
  if (existing) {
    RefuseSameFile(existing->identity, sourceStatus);
    RefuseMade(run, task, existing->identity);
  }
  if (existing && (throughDescriptor || !existing->IsRegular())) {
    OpenExistingInPlace(run, task, *existing, throughDescriptor, encrypting, target);
    return {};
  }
  if (existing && !run.options.force) {
    if (task.walked && !run.options.verbose) throw ExistingLeft{};
    throw ExistingTarget(run, task);
  }
  // Standard input counts as a stream even when it is redirected from a file.
  const bool regularSource = sourceStatus.IsRegular() && task.sourceName != kStandardStream;
  const TargetModes modes =
      ModesForTarget(regularSource ? std::optional(sourceStatus.mode) : std::nullopt,
                     existing ? std::optional(existing->mode) : std::nullopt);
  OnTarget(task.targetShown, [&] {
    target.CreateTemporary(folder, modes.create);
    making.emplace(run.claims, target.Status().identity, task);
    if (existing) target.TakeOverFrom(*existing, *modes.exact);
    target.LimitAccess(source.AccessList());
  });
  if (sourceStatus.IsRegular() && sourceStatus.size >= kLargeFile) {
    target.Reserve(sourceStatus.size + static_cast<int64_t>(kHeaderSize));
  }
  return {true, existing.has_value()};
}

// A failed write names the target; a failed read is the source's.
void Copy(ConversionRun& run, const Plan& plan, StreamSource& source, StreamTarget& target,
          const std::string& targetShown, uint8_t* block) {
  CopyRun copy{run.signals, run.output, run.overlap};
  try {
    CopyConverted(copy, {plan.encrypting, plan.variant, plan.header}, source, target, block);
  } catch (const FileError& error) {
    if (error.step != FileStep::Write) throw;
    throw TargetFailure(targetShown, error.errnoValue, error.step);
  }
}

// A new file is put in place without replacing what appeared at its name
// during the run, unless -f allows it; one that replaces a file, or whose
// source is to go, reaches the disk before it takes the name and its
// folder's entry after.
void PutInPlace(ConversionRun& run, const FileTask& task, bool replacing, StreamTarget& target) {
  try {
    target.Finish(task.targetName, run.options.force, replacing || run.options.remove);
  } catch (const FileError& error) {
    if (error.errnoValue == EEXIST) {
      throw Failure{TranslatedFormat("%s appeared during the conversion (-f replaces it)",
                                     Quoted(task.targetShown))};
    }
    throw TargetFailure(task.targetShown, error.errnoValue, error.step);
  }
}

// Only the file that was converted goes, under the name it was read by,
// and only as it was read: never a link to it, nor a file put at that name
// meanwhile, nor one written into since. One step of its own, once the
// target is on the disk.
void RemoveConvertedSource(const FileTask& task, const FileStatus& source) {
  const Removal removal =
      domavex::RemoveSource(DescriptorOf(task.sourceFolder), task.sourceName, source);
  switch (removal.outcome) {
    case Removal::Done:
      return;
    case Removal::Moved:
      if (!removal.keptAs.empty()) {
        throw Failure{TranslatedFormat(
            "converted, but not removed: the name no longer leads to it; the file found there "
            "is kept as %s",
            Quoted(Joined(FolderOf(task.sourceShown), removal.keptAs)))};
      }
      throw Failure{Translated("converted, but not removed: the name no longer leads to it")};
    case Removal::Changed:
      throw Failure{Translated("converted, but not removed: it changed after it was read")};
    case Removal::Failed:
      break;
  }
  throw Failure{TranslatedFormat("converted, but not removed: %s", ErrorText(removal.error))};
}

// A walked file that is no longer a regular file when it is opened is
// skipped as it would have been had it been so when its folder was read.
struct Skipped {
  FileKind kind;
};

void OpenSource(ConversionRun& run, const FileTask& task, StreamSource& source) {
  if (task.sourceName == kStandardStream) {
    source.UseStandardInput();
    return;
  }
  // A walk follows no link, and takes regular files alone: a file made a
  // link since its folder was read is skipped as the link it is now.
  try {
    source.OpenAt(DescriptorOf(task.sourceFolder), task.sourceName, !task.walked);
  } catch (const FileError& error) {
    if (task.walked && error.errnoValue == ELOOP) throw Skipped{FileKind::Link};
    throw;
  }
  if (task.walked && !source.Status().IsRegular()) throw Skipped{source.Status().kind};
  if (const auto made = run.claims.MadeFor(source.Status().identity)) {
    if (!made->source) throw Failure{Translated("it was made in this run: not converted again")};
    throw Failure{TranslatedFormat("it was made in this run from %s: not converted again",
                                   Quoted(*made->source))};
  }
}

// What a conversion tells besides that it succeeded.
struct Converted {
  bool codingTypeUnused = false;  // -t given for an automatic file
};

Converted ConvertFile(ConversionRun& run, const FileTask& task, uint8_t* block) {
  StreamSource source;
  OpenSource(run, task, source);
  const FileStatus sourceStatus = source.Status();
  const Plan plan = run.options.command == Command::Encrypt
                        ? PlanEncryption(run.options)
                        : PlanDecryption(run.options, source, block, run.signals);
  StreamTarget target;
  std::optional<MakingMark> making;
  const TargetPlace place = OpenTarget(run, task, source, plan.encrypting, target, making);
  std::optional<int64_t> size;
  if (sourceStatus.IsRegular()) {
    size = plan.encrypting ? sourceStatus.size : sourceStatus.size - int64_t{kHeaderSize};
  }
  run.output.FileStarted(size);
  Copy(run, plan, source, target, task.targetShown, block);
  if (source.ChangedWhileRead()) throw Failure{Translated("changed while it was read")};
  PutInPlace(run, task, place.replacing, target);
  if (making) making->Keep();
  if (run.options.remove && place.newFile) RemoveConvertedSource(task, sourceStatus);
  return {plan.codingTypeUnused};
}

void Convert(ConversionRun& run, const FileTask& task, AlignedBlock& block) {
  if (!block.Allocate()) throw std::bad_alloc();
  const Converted converted = ConvertFile(run, task, block.data());
  if (converted.codingTypeUnused) run.codingTypeUnused.Note(task.order, task.sourceShown);
  if (run.options.verbose) {
    run.output.Line(Quoted(task.sourceShown) + " -> " + Quoted(task.targetShown));
  }
}

}  // namespace

void OnceNamed::Note(size_t order, const std::string& shown) {
  const std::lock_guard lock(mutex_);
  if (!first_ || order < first_->first) first_.emplace(order, shown);
}

std::optional<std::string> OnceNamed::First() const {
  const std::lock_guard lock(mutex_);
  if (!first_) return std::nullopt;
  return first_->second;
}

void ReportUnusedCodingType(ConversionRun& run) {
  if (const auto first = run.codingTypeUnused.First()) {
    run.output.Failure(SourceName(*first),
                       Translated("-t is not needed: an automatic file names its coding type "
                                  "in its header"));
  }
}

void RunTask(ConversionRun& run, const FileTask& task, AlignedBlock& block) {
  if (task.note) return run.output.Line(*task.note);
  // A failure is about the source unless it names its own subject.
  const auto fail = [&](const Failure& failure) {
    run.failed = true;
    run.output.Failure(failure.subject.empty() ? SourceName(task.sourceShown) : failure.subject,
                       failure.reason);
  };
  if (task.refusal) return fail(*task.refusal);
  try {
    Convert(run, task, block);
  } catch (const Failure& failure) {
    fail(failure);
  } catch (const FileError& error) {
    fail({ErrorText(error.errnoValue)});
  } catch (const Skipped& skipped) {
    if (run.options.verbose) run.output.Line(SkippedLine(task.sourceShown, skipped.kind));
  } catch (const ExistingLeft&) {
    run.failed = true;
    run.existingLeft.fetch_add(1, std::memory_order_relaxed);
  } catch (const std::bad_alloc&) {
    fail({ErrorText(ENOMEM)});
  }
  run.output.FileDone();
}

}  // namespace domavex::cli
