#include "cli/file_conversion.h"

#include <cerrno>
#include <new>
#include <utility>

#include "cli/converted_copy.h"
#include "cli/name_quoting.h"
#include "cli/skip_notes.h"
#include "cli/target_failure.h"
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
  std::optional<FileStatus> replaced;  // the file a new one replaces
};

// Looks at the target so that nothing is replaced that may not be: never
// the source, never a file this run made, an existing file only with -f.
// A stream or a device is opened where it is.
TargetPlace LookAtTarget(ConversionRun& run, const FileTask& task, const StreamSource& source,
                         bool encrypting, StreamTarget& target) {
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
  return {true, existing};
}

// Only a regular file named as a source has times and an owner to give:
// standard input counts as a stream even when it is redirected from a
// file.
bool GivesWhatItKeeps(const FileTask& task, const FileStatus& source) {
  return source.IsRegular() && task.sourceName != kStandardStream;
}

// Makes the new target with no more access than the source gives, under a
// temporary name (or none). A file it
// replaces gives it its owner and group; otherwise the source does, where
// the system allows.
void MakeTarget(ConversionRun& run, const FileTask& task, const StreamSource& source,
                const TargetPlace& place, StreamTarget& target, std::optional<MakingMark>& making) {
  const FileStatus& sourceStatus = source.Status();
  const bool giving = GivesWhatItKeeps(task, sourceStatus);
  const TargetModes modes =
      ModesForTarget(giving ? std::optional(sourceStatus.mode) : std::nullopt,
                     place.replaced ? std::optional(place.replaced->mode) : std::nullopt);
  const int folder = DescriptorOf(task.targetFolder);
  OnTarget(task.targetShown, [&] {
    target.CreateTemporary(folder, modes.create);
    making.emplace(run.claims, target.Made().identity, task);
    if (place.replaced) {
      target.TakeOverFrom(*place.replaced, *modes.exact);
    } else if (giving) {
      target.TakeOwnerOf(sourceStatus);
    }
    target.LimitAccess(source.AccessList());
  });
  if (sourceStatus.IsRegular() && sourceStatus.size >= kLargeFile) {
    target.Reserve(sourceStatus.size + static_cast<int64_t>(kHeaderSize));
  }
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
// during the run, unless -f allows it; a file written where it is is
// closed.
void PutInPlace(ConversionRun& run, const FileTask& task, StreamTarget& target) {
  try {
    target.Finish(task.targetName, run.options.force);
  } catch (const FileError& error) {
    throw PlacingFailure(task.targetShown, error.errnoValue);
  }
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
  bool waiting = false;           // in its job's batch, to be made durable
};

Converted ConvertFile(ConversionRun& run, const FileTask& task, Job& job) {
  StreamSource source;
  OpenSource(run, task, source);
  const FileStatus sourceStatus = source.Status();
  const Plan plan = run.options.command == Command::Encrypt
                        ? PlanEncryption(run.options)
                        : PlanDecryption(run.options, source, job.block.data(), run.signals);
  auto target = std::make_unique<StreamTarget>();
  std::optional<MakingMark> making;
  const TargetPlace place = LookAtTarget(run, task, source, plan.encrypting, *target);
  std::optional<int64_t> size;
  if (sourceStatus.IsRegular()) {
    size = plan.encrypting ? sourceStatus.size : sourceStatus.size - int64_t{kHeaderSize};
  }
  run.output.FileStarted(size);
  // Made durable before it takes its name: a file that replaces another,
  // and one whose source is to go.
  const bool durable = place.replaced || (run.options.remove && place.newFile);
  const bool giving = place.newFile && GivesWhatItKeeps(task, sourceStatus);
  if (place.newFile) MakeTarget(run, task, source, place, *target, making);
  Copy(run, plan, source, *target, task.targetShown, job.block.data());
  if (source.ChangedWhileRead()) throw Failure{Translated("changed while it was read")};
  if (giving) OnTarget(task.targetShown, [&] { target->TakeTimesOf(sourceStatus); });
  if (durable) {
    job.batch.Add({task, std::move(target), std::move(making), sourceStatus,
                   place.replaced.has_value(), run.options.remove});
    return {plan.codingTypeUnused, true};
  }
  PutInPlace(run, task, *target);
  if (making) making->Keep();
  return {plan.codingTypeUnused};
}

void Convert(ConversionRun& run, const FileTask& task, Job& job) {
  if (!job.block.Allocate()) throw std::bad_alloc();
  const Converted converted = ConvertFile(run, task, job);
  if (converted.codingTypeUnused) run.codingTypeUnused.Note(task.order, task.sourceShown);
  if (run.options.verbose && !converted.waiting) {
    job.batch.Line(Quoted(task.sourceShown) + " -> " + Quoted(task.targetShown));
  }
}

}  // namespace

void ReportUnusedCodingType(ConversionRun& run) {
  if (const auto first = run.codingTypeUnused.First()) {
    run.output.Failure(SourceName(*first),
                       Translated("-t is not needed: an automatic file names its coding type "
                                  "in its header"));
  }
}

void RunTask(ConversionRun& run, const FileTask& task, Job& job) {
  if (task.note) return job.batch.Line(*task.note);
  // A failure is about the source unless it names its own subject.
  const auto fail = [&](const Failure& failure) { job.batch.Fail(task, failure); };
  if (task.refusal) return fail(*task.refusal);
  try {
    Convert(run, task, job);
  } catch (const Failure& failure) {
    fail(failure);
  } catch (const FileError& error) {
    fail({ErrorText(error.errnoValue)});
  } catch (const Skipped& skipped) {
    if (run.options.verbose) job.batch.Line(SkippedLine(task.sourceShown, skipped.kind));
  } catch (const ExistingLeft&) {
    run.failed = true;
    run.existingLeft.fetch_add(1, std::memory_order_relaxed);
  } catch (const std::bad_alloc&) {
    fail({ErrorText(ENOMEM)});
  }
  run.output.FileDone();
}

}  // namespace domavex::cli
