#include "cli/file_conversion.h"

#include <cerrno>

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

// Opens the target so that nothing is replaced that may not be: never the
// source, an existing file only with -f, and a new file under a temporary
// name with the source's permissions.
void OpenTarget(const Options& options, const Job& job, const FileStatus& sourceStatus,
                StreamTarget& target) {
  if (job.target == kStandardStream) {
    target.UseStandardOutput();
    if (target.Status().identity == sourceStatus.identity) {
      throw Failure{"source and target are the same file"};
    }
    return;
  }
  const auto existing = StatusOfPath(job.target);
  if (existing && existing->identity == sourceStatus.identity) {
    throw Failure{"source and target are the same file"};
  }
  if (existing && existing->IsDirectory()) throw Failure{job.target + ": is a folder"};
  if (existing && !existing->IsRegular()) {
    target.OpenInPlace(job.target);
    return;
  }
  if (existing && !options.force) throw Failure{job.target + " exists (-f replaces it)"};
  // Standard input counts as a stream even when it is redirected from a file.
  const bool regularSource = sourceStatus.IsRegular() && job.source != kStandardStream;
  const TargetModes modes =
      ModesForTarget(regularSource ? std::optional(sourceStatus.mode) : std::nullopt,
                     existing ? std::optional(existing->mode) : std::nullopt);
  target.CreateTemporary(FolderOf(job.target), modes.create);
  if (existing) target.TakeOverFrom(*existing, *modes.exact);
  if (sourceStatus.IsRegular() && sourceStatus.size >= kLargeFile) {
    target.Reserve(sourceStatus.size + static_cast<int64_t>(kHeaderSize));
  }
}

// A failed write names the target: the source is what zul reports on.
void WriteTo(StreamTarget& target, const std::string& name, const uint8_t* bytes, size_t count,
             EndSignals& signals) {
  try {
    target.Write(bytes, count, signals);
  } catch (const FileError& error) {
    throw Failure{(name == kStandardStream ? "standard output" : name) + ": " +
                  ErrorText(error.errnoValue)};
  }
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
    if (lead + got > 0) WriteTo(target, targetName, block, lead + got, signals);
    done += static_cast<int64_t>(got);
    progress.Update(done);
    if (signals.Noted() != 0) throw EndRequested{signals.Noted()};
    if (got < room) return;
    lead = 0;
    room = kBlockSize;
  }
}

}  // namespace

void ConvertFile(const Options& options, const Job& job, EndSignals& signals,
                 const AlignedBlock& block, bool showProgress) {
  StreamSource source;
  if (job.source == kStandardStream) {
    source.UseStandardInput();
  } else {
    source.Open(job.source);
  }
  const FileStatus sourceStatus = source.Status();
  const Plan plan = options.command == Command::Encrypt
                        ? PlanEncryption(options)
                        : PlanDecryption(options, source, block.data(), signals);
  StreamTarget target;
  OpenTarget(options, job, sourceStatus, target);
  std::optional<int64_t> total;
  if (sourceStatus.IsRegular()) {
    total = plan.encrypting ? sourceStatus.size : sourceStatus.size - int64_t{kHeaderSize};
  }
  Progress progress(job.source, total, showProgress);
  CopyConverted(plan, source, target, job.target, block.data(), signals, progress);
  try {
    target.Finish(job.target, options.force);
  } catch (const FileError& error) {
    if (error.errnoValue == EEXIST) throw Failure{job.target + " exists (-f replaces it)"};
    throw Failure{job.target + ": " + ErrorText(error.errnoValue)};
  }
}

}  // namespace domavex::cli
