#include "zul/file_conversion.h"

#include <cerrno>
#include <new>
#include <utility>

#include "copy/converted_copy.h"
#include "format/coding_type.h"
#include "format/header.h"
#include "platform/files/standard_streams.h"
#include "platform/files/stream_files.h"
#include "platform/messages/messages.h"
#include "zul/conversion_plan.h"
#include "zul/error_line.h"
#include "zul/linked_sources.h"
#include "zul/name_quoting.h"
#include "zul/skip_notes.h"
#include "zul/target_decision.h"
#include "zul/target_failure.h"
#include "zul/target_mode.h"
#include "zul/target_names.h"
#include "zul/target_opening.h"

namespace domavex::zul {
namespace {

int DescriptorOf(const std::shared_ptr<const Folder>& folder) {
  return folder ? folder->Fd() : kWorkingFolder;
}

bool IsLinkAt(int folder, const std::string& name) {
  const auto status = StatusAt(folder, name, false);
  return status && status->kind == FileKind::Link;
}

// Only a regular file named as a source has times and an owner to give:
// standard input counts as a stream even when it is redirected from a
// file.
bool GivesWhatItKeeps(const Conversion& task, const FileStatus& source) {
  return source.IsRegular() && task.sourceName != kStandardStream;
}

// Makes the new target with no more access than the source gives, under a
// temporary name (or none). A file it replaces gives it its owner and
// group; otherwise the source does, where the system allows.
std::optional<Failure> MakeTarget(Invocation& invocation, const Conversion& task,
                                  const StreamSource& source, const TargetPlace& place,
                                  StreamTarget& target, std::optional<MakingMark>& making) {
  const FileStatus& sourceStatus = source.Status();
  const bool giving = GivesWhatItKeeps(task, sourceStatus);
  const TargetModes modes =
      ModesForTarget(giving ? std::optional(sourceStatus.mode) : std::nullopt,
                     place.replaced ? std::optional(place.replaced->mode) : std::nullopt);
  const int folder = DescriptorOf(task.targetFolder);
  auto failure = OnTarget(task.targetShown, [&] {
    target.CreateTemporary(folder, modes.create);
    making.emplace(invocation.claims, target.Made().identity, task);
    if (place.replaced) {
      target.TakeOverFrom(*place.replaced, *modes.exact);
    } else if (giving) {
      target.TakeOwnerOf(sourceStatus);
    }
    target.LimitAccess(source.AccessList(),
                       task.targetFolder && task.targetFolder->GivesNewFilesNoList());
  });
  if (failure) return failure;
  if (sourceStatus.IsRegular() && sourceStatus.size >= kLargeFile) {
    target.Reserve(sourceStatus.size + static_cast<int64_t>(kHeaderSize));
  }
  return std::nullopt;
}

// The bytes copied are counted for the progress line, which is drawn when due.
class OutputProgress final : public copy::CopyProgress {
 public:
  explicit OutputProgress(InvocationOutput& output) : output_(output) {}
  void Copied(int64_t bytes) override {
    output_.BytesDone(bytes);
    output_.DrawProgressWhenDue();
  }

 private:
  InvocationOutput& output_;
};

// A failed write names the target; a failed read is the source's.
std::optional<Failure> Copy(Invocation& invocation, const Plan& plan, StreamSource& source,
                            StreamTarget& target, const std::string& targetShown, uint8_t* block) {
  OutputProgress progress(invocation.output);
  copy::CopyShare copy{invocation.signals, progress, invocation.overlap};
  try {
    copy::CopyConverted(copy, {plan.encrypting, plan.variant, plan.header}, source, target, block);
  } catch (const FileError& error) {
    if (error.step != FileStep::Write) return Failure{ErrorText(error.errnoValue)};
    return TargetFailure(targetShown, error.errnoValue, error.step);
  }
  return std::nullopt;
}

// A new file is put in place without replacing what appeared at its name
// meanwhile, unless -f allows it; a file written where it is is closed.
std::optional<Failure> PutInPlace(Invocation& invocation, const Conversion& task,
                                  StreamTarget& target) {
  if (invocation.options.force) {
    if (auto made = ReplacesMadeFile(invocation, task)) return made;
  }
  try {
    target.Finish(task.targetName, invocation.options.force);
  } catch (const FileError& error) {
    return PlacingFailure(task.targetShown, error.errnoValue);
  }
  return std::nullopt;
}

// A walked file that is no longer a regular file when it is opened is
// skipped as it would have been had it been so when its folder was read;
// a walk follows no link, and a file made a link since is skipped as the
// link it is now.
std::optional<Outcome> OpenSource(Invocation& invocation, const Conversion& task,
                                  StreamSource& source) {
  if (task.sourceName == kStandardStream) {
    // Nobody types encrypted bytes: a terminal would only be waited on.
    if (invocation.options.command == Command::Decrypt && StandardInputIsTerminal()) {
      return Failure{Translated(
          "a terminal gives no encrypted bytes (name a FILE, or redirect or pipe one in)")};
    }
    source.UseStandardInput();
    return std::nullopt;
  }
  // --remove would take the link and leave the file it leads to.
  const bool followLink = !task.walked && !invocation.options.remove;
  const int folder = DescriptorOf(task.sourceFolder);
  try {
    source.OpenAt(folder, task.sourceName, followLink);
  } catch (const FileError& error) {
    if (task.walked && error.errnoValue == ELOOP) return Skipped{FileKind::Link};
    if (error.errnoValue == ELOOP && !followLink && IsLinkAt(folder, task.sourceName)) {
      return Failure{Translated(
          "a symbolic link: --remove would remove the link and leave the file it leads to (name "
          "that file instead)")};
    }
    return Failure{ErrorText(error.errnoValue)};
  }
  if (task.walked && !source.Status().IsRegular()) return Skipped{source.Status().kind};
  if (const auto made = invocation.claims.MadeFor(source.Status().identity)) {
    if (!made->source) return Failure{Translated("it was made in this run: not converted again")};
    return Failure{TranslatedFormat("it was made in this run from %s: not converted again",
                                    Quoted(*made->source))};
  }
  return std::nullopt;
}

// Makes the new file, if the target is one, and writes the converted
// bytes into the target; a regular source named as such gives it its times.
std::optional<Failure> Write(Invocation& invocation, const Conversion& task, const Plan& plan,
                             StreamSource& source, const TargetPlace& place, StreamTarget& target,
                             std::optional<MakingMark>& making, uint8_t* block) {
  if (place.newFile) {
    if (auto failure = MakeTarget(invocation, task, source, place, target, making)) return failure;
  }
  if (auto failure = Copy(invocation, plan, source, target, task.targetShown, block)) {
    return failure;
  }
  // With -f, another name of the file that a job removed while this one
  // was read moved its change time.
  if (source.ChangedWhileRead(invocation.linkedRemovals.LeftFrom(source.Status()))) {
    return Failure{Translated("changed while it was read")};
  }
  if (!place.newFile || !GivesWhatItKeeps(task, source.Status())) return std::nullopt;
  return OnTarget(task.targetShown, [&] { target.TakeTimesOf(source.Status()); });
}

// What a conversion tells besides its outcome.
struct Converted {
  bool codingTypeUnused = false;  // -t given for an automatic file
  bool waiting = false;           // in its job's batch, to be made durable
};

Outcome ConvertSteps(Invocation& invocation, const Conversion& task, Job& job,
                     Converted& converted) {
  StreamSource source;
  if (auto stop = OpenSource(invocation, task, source)) return *stop;
  const FileStatus sourceStatus = source.Status();
  if (auto refusal = RefuseLinkedSource(invocation.options, sourceStatus)) {
    return Failure{std::move(*refusal)};
  }
  Plan plan;
  if (invocation.options.command == Command::Encrypt) {
    plan = PlanEncryption(invocation.options);
  } else if (auto failure = PlanDecryption(invocation.options, source, job.block.data(),
                                           invocation.signals, plan)) {
    return *failure;
  }
  auto target = std::make_unique<StreamTarget>();
  std::optional<MakingMark> making;
  TargetPlace place;
  if (auto stop = OpenTarget(invocation, task, sourceStatus, plan.encrypting, *target, place)) {
    return *stop;
  }
  std::optional<int64_t> size;
  if (sourceStatus.IsRegular()) {
    size = plan.encrypting ? sourceStatus.size : sourceStatus.size - int64_t{kHeaderSize};
  }
  invocation.output.FileStarted(size);
  // Made durable before it takes its name: a file that replaces another,
  // and one whose source is to go.
  const bool durable = place.replaced || (invocation.options.remove && place.newFile);
  if (auto failure =
          Write(invocation, task, plan, source, place, *target, making, job.block.data())) {
    return *failure;
  }
  converted.codingTypeUnused = plan.codingTypeUnused;
  if (durable) {
    job.batch.Add({task, std::move(target), std::move(making), sourceStatus,
                   place.replaced.has_value(), invocation.options.remove});
    converted.waiting = true;
    return Done{};
  }
  if (auto placing = PutInPlace(invocation, task, *target)) return *placing;
  if (making) making->Keep();
  return Done{};
}

// The file layer's own failures (a read of the source, say) are about the
// source.
Outcome ConvertFile(Invocation& invocation, const Conversion& task, Job& job) {
  if (!job.block.Allocate()) return Failure{ErrorText(ENOMEM)};
  Converted converted;
  Outcome outcome;
  try {
    outcome = ConvertSteps(invocation, task, job, converted);
  } catch (const FileError& error) {
    return Failure{ErrorText(error.errnoValue)};
  } catch (const std::bad_alloc&) {
    return Failure{ErrorText(ENOMEM)};
  }
  if (!std::holds_alternative<Done>(outcome)) return outcome;
  if (converted.codingTypeUnused) invocation.codingTypeUnused.Note(task.order, task.sourceShown);
  if (invocation.options.verbose && !converted.waiting) {
    job.batch.Line(Quoted(task.sourceShown) + " -> " + Quoted(task.targetShown));
  }
  return outcome;
}

// Tells what the conversion came to: each failure on its own line, noted
// in invocation.failed.
void Tell(Invocation& invocation, const Conversion& task, const Outcome& outcome, Job& job) {
  std::visit(Visitor{[](const Done&) {},
                     [&](const Failure& failure) { job.batch.Fail(task.sourceShown, failure); },
                     [&](const Skipped& skipped) {
                       if (invocation.options.verbose) {
                         job.batch.Line(SkippedLine(task.sourceShown, skipped.kind));
                       }
                     },
                     [&](const ExistingLeft&) {
                       invocation.failed = true;
                       invocation.existingLeft.fetch_add(1, std::memory_order_relaxed);
                     }},
             outcome);
  invocation.output.FileDone();
}

void DoTask(Invocation& invocation, const FileTask& task, Job& job) {
  std::visit(Visitor{[&](const Conversion& conversion) {
                       Tell(invocation, conversion, ConvertFile(invocation, conversion, job), job);
                     },
                     [&](const Note& note) {
                       if (note.alert) {
                         job.batch.Warn(note.line);
                       } else {
                         job.batch.Line(note.line);
                       }
                     },
                     [&](const Refusal& refusal) {
                       job.batch.Fail(refusal.sourceShown, refusal.failure);
                     }},
             task);
}

const std::string& SourceShownOf(const FileTask& task) {
  static const std::string kNone;
  if (const auto* conversion = std::get_if<Conversion>(&task)) return conversion->sourceShown;
  if (const auto* refusal = std::get_if<Refusal>(&task)) return refusal->sourceShown;
  return kNone;
}

}  // namespace

void ReportUnusedCodingType(Invocation& invocation) {
  if (const auto first = invocation.codingTypeUnused.First()) {
    // Advice, not a failure: -q leaves it out.
    invocation.output.Line(
        ErrorLine(SourceName(*first), Translated("-t is not needed: an automatic file names its "
                                                 "coding type in its header")));
  }
}

bool Convert(Invocation& invocation, const FileTask& task, Job& job) {
  try {
    DoTask(invocation, task, job);
  } catch (const EndRequested&) {
    return false;
  } catch (const std::exception& error) {
    job.batch.Fail(SourceShownOf(task), {error.what()});
  }
  if (job.batch.Due()) job.batch.Flush();
  return true;
}

}  // namespace domavex::zul
