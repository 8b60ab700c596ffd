#include "cli/file_conversion.h"

#include <cerrno>

#include "cli/name_quoting.h"
#include "cli/progress.h"
#include "cli/target_mode.h"
#include "cli/target_names.h"
#include "format/cipher.h"
#include "format/coding_type.h"
#include "format/header.h"
#include "platform/files/stream_files.h"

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
    throw Failure{"not a zul file: " + std::string(HeaderFaultReason(fault))};
  }
  std::copy(block, block + kHeaderSize, plan.header.begin());
  const bool directEntry = IsDirectEntry(plan.header);
  const std::string headerType = HeaderCodingType(plan.header).value_or("");
  if (directEntry) {
    if (!options.codingType)
      throw Failure{"direct-entry file: its coding type is needed (-t TYPE)"};
    if (*options.codingType != headerType) {
      throw Failure{"direct-entry file: " + *options.codingType + " is not its coding type"};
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

// A failed step of the target names the target and what was being done:
// the message itself is about the source. Standard output is its own
// subject.
Failure TargetFailure(const std::string& target, const FileError& error) {
  if (target == kStandardStream) return {ErrorText(error.errnoValue), TargetName(target)};
  const char* doing = error.step == FileStep::Create  ? "cannot create "
                      : error.step == FileStep::Write ? "cannot write "
                                                      : "cannot open ";
  return {doing + Quoted(target) + ": " + ErrorText(error.errnoValue)};
}

template <typename Step>
void OnTarget(const std::string& target, Step step) {
  try {
    step();
  } catch (const FileError& error) {
    throw TargetFailure(target, error);
  }
}

// Cipher bytes on a terminal are no use to the reader and can change the
// terminal's state; a plain file may be read there.
void RefuseTerminal(bool encrypting, const std::string& target, const StreamTarget& opened) {
  if (encrypting && opened.IsTerminal()) {
    throw Failure{TargetName(target) +
                  " is a terminal: encrypted bytes are not written to one (redirect or pipe them)"};
  }
}

void RefuseSameFile(const FileIdentity& target, const FileStatus& source) {
  if (target == source.identity) throw Failure{"source and target are the same file"};
}

// What an existing target that is no regular file becomes: a folder is
// refused; a named pipe, a socket and a character device (a terminal,
// /dev/null) are written where they are, as streams; a block device holds
// a file system or someone's data, and is written only with -f.
void OpenExistingInPlace(ConversionRun& run, const Job& job, const FileStatus& existing,
                         bool encrypting, StreamTarget& target) {
  if (existing.IsDirectory()) throw Failure{Quoted(job.target) + " is a folder"};
  if (existing.kind == FileKind::BlockDevice && !run.options.force) {
    throw Failure{Quoted(job.target) + " is a block device (-f writes to it)"};
  }
  FileStatus opened;
  OnTarget(job.target, [&] { opened = target.OpenInPlace(job.target, run.signals); });
  if (opened.identity != existing.identity) {
    throw Failure{Quoted(job.target) + " changed while it was opened"};
  }
  RefuseTerminal(encrypting, job.target, target);
}

// Where the target's bytes go: a new file (which may replace one), or a
// stream or device written where it is.
struct TargetPlace {
  bool newFile = false;
  bool replacing = false;
};

// Opens the target so that nothing is replaced that may not be: never the
// source, never a file this run made, an existing file only with -f, and a
// new file under a temporary name with no more access than the source
// gives.
TargetPlace OpenTarget(ConversionRun& run, const Job& job, const StreamSource& source,
                       bool encrypting, StreamTarget& target) {
  const FileStatus& sourceStatus = source.Status();
  if (job.target == kStandardStream) {
    OnTarget(job.target, [&] {
      target.UseStandardOutput();
      RefuseSameFile(target.Status().identity, sourceStatus);
    });
    RefuseTerminal(encrypting, job.target, target);
    return {};
  }
  int lookUp = 0;
  const auto existing = StatusOfPath(job.target, &lookUp);
  if (!existing && lookUp != ENOENT) throw TargetFailure(job.target, {lookUp, FileStep::Create});
  if (existing) RefuseSameFile(existing->identity, sourceStatus);
  if (const auto madeFrom = run.made.MadeFrom(job.target, existing)) {
    throw Failure{Quoted(job.target) + " was just made from " +
                  Quoted(run.options.files[*madeFrom])};
  }
  if (existing && !existing->IsRegular()) {
    OpenExistingInPlace(run, job, *existing, encrypting, target);
    return {};
  }
  if (existing && !run.options.force) {
    throw Failure{Quoted(job.target) + " exists (-f replaces it)"};
  }
  // Standard input counts as a stream even when it is redirected from a file.
  const bool regularSource = sourceStatus.IsRegular() && job.source != kStandardStream;
  const TargetModes modes =
      ModesForTarget(regularSource ? std::optional(sourceStatus.mode) : std::nullopt,
                     existing ? std::optional(existing->mode) : std::nullopt);
  OnTarget(job.target, [&] {
    target.CreateTemporary(FolderOf(job.target), modes.create);
    if (existing) target.TakeOverFrom(*existing, *modes.exact);
    target.LimitAccess(source.AccessList());
  });
  if (sourceStatus.IsRegular() && sourceStatus.size >= kLargeFile) {
    target.Reserve(sourceStatus.size + static_cast<int64_t>(kHeaderSize));
  }
  return {true, existing.has_value()};
}

// The header goes out inside the first block when encrypting, and the
// first block is short by a header when decrypting, so that later blocks
// are read and written at offsets that are multiples of the block size.
void CopyConverted(const Plan& plan, StreamSource& source, StreamTarget& target,
                   const std::string& targetName, uint8_t* block, EndSignals& signals,
                   Progress& progress) {
  size_t lead = 0;
  size_t room = kBlockSize - kHeaderSize;
  if (plan.encrypting) {
    std::copy(plan.header.begin(), plan.header.end(), block);
    lead = kHeaderSize;
  }
  int64_t done = 0;
  for (;;) {
    const size_t got = source.Read(block + lead, room, signals);
    ConvertBlock(block + lead, got, plan.variant, plan.encrypting);
    if (lead + got > 0) {
      OnTarget(targetName, [&] { target.Write(block, lead + got, signals); });
    }
    done += static_cast<int64_t>(got);
    progress.Update(done);
    if (signals.Noted() != 0) throw EndRequested{signals.Noted()};
    if (got < room) return;
    lead = 0;
    room = kBlockSize;
  }
}

// A new file is put in place without replacing what appeared at its name
// during the run, unless -f allows it; one that replaces a file reaches
// the disk before it takes the name.
void PutInPlace(ConversionRun& run, const Job& job, bool replacing, StreamTarget& target) {
  try {
    target.Finish(job.target, run.options.force, replacing);
  } catch (const FileError& error) {
    if (error.errnoValue == EEXIST) {
      throw Failure{Quoted(job.target) + " appeared during the conversion (-f replaces it)"};
    }
    throw TargetFailure(job.target, error);
  }
}

}  // namespace

Converted ConvertFile(ConversionRun& run, const Job& job) {
  StreamSource source;
  if (job.source == kStandardStream) {
    source.UseStandardInput();
  } else {
    source.Open(job.source);
  }
  const FileStatus sourceStatus = source.Status();
  uint8_t* const block = run.block.data();
  const Plan plan = run.options.command == Command::Encrypt
                        ? PlanEncryption(run.options)
                        : PlanDecryption(run.options, source, block, run.signals);
  StreamTarget target;
  const TargetPlace place = OpenTarget(run, job, source, plan.encrypting, target);
  std::optional<int64_t> total;
  if (sourceStatus.IsRegular()) {
    total = plan.encrypting ? sourceStatus.size : sourceStatus.size - int64_t{kHeaderSize};
  }
  Progress progress(Quoted(job.source), total, run.showProgress);
  CopyConverted(plan, source, target, job.target, block, run.signals, progress);
  if (source.ChangedWhileRead()) throw Failure{"changed while it was read"};
  FileIdentity made;
  if (place.newFile) OnTarget(job.target, [&] { made = target.Status().identity; });
  PutInPlace(run, job, place.replacing, target);
  if (place.newFile) run.made.Add(job.file, job.target, made);
  return {plan.codingTypeUnused};
}

}  // namespace domavex::cli
