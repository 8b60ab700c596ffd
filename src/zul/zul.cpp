#include "zul/zul.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/standard_streams.h"
#include "platform/files/stream_files.h"
#include "platform/messages/messages.h"
#include "zul/claimed_names.h"
#include "zul/error_line.h"
#include "zul/file_conversion.h"
#include "zul/folder_budget.h"
#include "zul/info.h"
#include "zul/invocation_output.h"
#include "zul/name_quoting.h"
#include "zul/target_names.h"
#include "zul/tree_walk.h"
#include "zul/work_queue.h"

namespace domavex::zul {
namespace {

// How often the invocation's own thread looks at the progress line and the end
// signals while it waits for the jobs.
constexpr auto kLookEvery = std::chrono::milliseconds(100);
// Tasks waiting per job: enough that the jobs find several folders to
// spread over (a hundred files to a folder is common), few enough that
// what they hold (names, a few hundred bytes each; open folders) stays
// small.
constexpr size_t kWaitingPerJob = 128;

// What standard output refused first, reported once at the end.
struct OutputState {
  int error = 0;
  void Write(const std::string& text) {
    if (error == 0) error = WriteStandardOutput(text);
  }
};

// One file's line on standard output, or its failure on standard error;
// true when it is a file of this format. A walked file is opened without
// following a link, and one made a link since its folder was read is
// passed over, as a conversion passes it over.
bool InfoOn(int folder, const std::string& name, bool walked, const std::string& shown,
            EndSignals& signals, OutputState& output) {
  bool ours = false;
  try {
    output.Write(DescribeFileAt(folder, name, !walked, shown, signals, ours) + "\n");
    return ours;
  } catch (const FileError& error) {
    if (walked && error.errnoValue == ELOOP) return true;
    Error(SourceName(shown), ErrorText(error.errnoValue));
  }
  return false;
}

// What every way of describing ends with: an end signal, or standard
// output that failed, before what the files came to.
int DescribedStatus(EndSignals& signals, const OutputState& output, bool allOurs) {
  if (signals.NotedNow() != 0) return 128 + signals.NotedNow();
  if (ReportWriteError(output.error)) return kSomeFailed;
  return allOurs ? kAllDone : kSomeFailed;
}

// info -r: the folders among the FILEs walked as decrypt -r walks them,
// their files that end in the suffix each described; the other FILEs as
// they are named.
int DescribeTrees(const Options& options, EndSignals& signals) {
  InvocationOutput lines(options.quiet, false);
  ClaimedNames claims(options);
  Invocation invocation{options, signals, lines, claims};
  const DescriptorShare share = ShareDescriptors(OpenFilesLimit(), 1);
  FolderBudget folders(share.folders, true);
  OutputState standardOutput;
  bool allOurs = true;
  const auto describe = [&](const FileTask& task) {
    std::visit(Visitor{[&](const Conversion& file) {
                         const int folder =
                             file.sourceFolder ? file.sourceFolder->Fd() : kWorkingFolder;
                         allOurs = InfoOn(folder, file.sourceName, file.walked, file.sourceShown,
                                          signals, standardOutput) &&
                                   allOurs;
                       },
                       [&](const Note& note) {
                         if (note.alert) {
                           lines.Alert(note.line);
                         } else {
                           lines.Line(note.line);
                         }
                       },
                       [&](const Refusal& refusal) {
                         allOurs = false;
                         lines.Failure(SourceName(refusal.sourceShown), refusal.failure.reason);
                       }},
               task);
    return signals.Noted() == 0;
  };
  try {
    TreeWalk walk(invocation, false, folders, share.keptPlaces, describe);
    walk.GiveAll();
  } catch (const EndRequested& end) {
    return 128 + end.signal;
  }
  return DescribedStatus(signals, standardOutput, allOurs);
}

int DescribeAll(const Options& options, EndSignals& signals) {
  if (options.recursive) return DescribeTrees(options, signals);
  bool allOurs = true;
  OutputState standardOutput;
  try {
    for (const std::string& file : options.files) {
      allOurs = InfoOn(kWorkingFolder, file, false, file, signals, standardOutput) && allOurs;
      if (signals.Noted() != 0) return 128 + signals.Noted();
    }
  } catch (const EndRequested& end) {
    return 128 + end.signal;
  }
  return DescribedStatus(signals, standardOutput, allOurs);
}

// The online processors up to kDefaultJobsAtMost, or -j's number; one
// job when a standard stream is among the files or the target, which two
// jobs would share, and for one file.
unsigned JobsFor(const Options& options) {
  if (options.files.size() == 1 && !options.recursive) return 1;
  if (options.output == kStandardStream) return 1;
  for (const auto& file : options.files) {
    if (file == kStandardStream) return 1;
  }
  if (options.jobs != 0) return options.jobs;
  return std::clamp(std::thread::hardware_concurrency(), 1u, kDefaultJobsAtMost);
}

// A job: takes the tasks one after another, each with its own block. While
// its batch holds files, it waits for the next task only as long as they
// may still wait, and flushes them first. An end signal stops every job,
// and the walk with them, and drops what their batches hold.
void Work(Invocation& invocation, WorkQueue<FileTask>& queue, size_t batchFiles) {
  Job job(invocation, false, batchFiles);
  bool going = true;
  // The task done, reported as finished as the next is taken.
  std::optional<WorkQueue<FileTask>::Place> finished;
  for (;;) {
    auto taken = job.batch.Empty() ? queue.Take(std::exchange(finished, std::nullopt))
                                   : queue.TakeWithin(job.batch.TimeLeft(),
                                                      std::exchange(finished, std::nullopt));
    if (!taken && !job.batch.Empty()) {
      if (going && invocation.signals.Noted() == 0) job.batch.Flush();
      taken = queue.Take();
    }
    if (!taken) break;
    if (!Convert(invocation, taken->first, job)) {
      going = false;
      queue.Stop();
    }
    finished = taken->second;
  }
  if (going && invocation.signals.Noted() == 0) job.batch.Flush();
}

// The folder a task's target goes into, by which the queue spreads the
// jobs; nothing for a task that writes only a line.
WorkQueue<FileTask>::Place PlaceOf(const FileTask& task) {
  const auto* conversion = std::get_if<Conversion>(&task);
  return conversion != nullptr ? conversion->targetFolder.get() : nullptr;
}

// Gives the walk's task to the jobs, drawing the progress line while the
// queue is full; false once the invocation is to end.
bool Give(Invocation& invocation, WorkQueue<FileTask>& queue, FileTask& task) {
  for (;;) {
    if (invocation.signals.Noted() != 0) {
      queue.Stop();
      return false;
    }
    switch (queue.Add(task, PlaceOf(task), kLookEvery)) {
      case WorkQueue<FileTask>::Push::Done:
        invocation.output.DrawProgressWhenDue();
        return true;
      case WorkQueue<FileTask>::Push::Stopped:
        return false;
      case WorkQueue<FileTask>::Push::Full:
        invocation.output.DrawProgressWhenDue();
        break;
    }
  }
}

// The jobs, stopped and joined however the invocation ends.
class Jobs {
 public:
  Jobs(Invocation& invocation, WorkQueue<FileTask>& queue, unsigned count, size_t batchFiles)
      : queue_(queue) {
    try {
      for (unsigned i = 0; i < count; ++i) {
        threads_.emplace_back(
            [&invocation, &queue, batchFiles] { Work(invocation, queue, batchFiles); });
      }
    } catch (...) {
      // The jobs started wait for work that will not come.
      queue_.Stop();
      threads_.clear();
      throw;
    }
  }
  ~Jobs() {
    queue_.Stop();
    threads_.clear();  // joins them
  }
  Jobs(const Jobs&) = delete;
  Jobs& operator=(const Jobs&) = delete;

  // Waits until every task is done, looking at the progress line and the
  // end signals meanwhile.
  void Finish(Invocation& invocation) {
    queue_.Close();
    while (!queue_.WaitUntilDone(kLookEvery)) {
      invocation.output.DrawProgressWhenDue();
      if (invocation.signals.Noted() != 0) queue_.Stop();
    }
    queue_.Stop();
    threads_.clear();
  }

 private:
  WorkQueue<FileTask>& queue_;
  std::vector<std::jthread> threads_;
};

int ConvertAll(const Options& options, EndSignals& signals, bool intoFolder) {
  InvocationOutput output(options.quiet, StandardErrorIsTerminal());
  ClaimedNames claims(options);
  Invocation invocation{options, signals, output, claims};
  const DescriptorShare share = ShareDescriptors(OpenFilesLimit(), JobsFor(options));
  const unsigned jobs = share.jobs;
  FolderBudget folders(share.folders, jobs == 1);
  if (jobs == 1) {
    // One job is the invocation's own thread: handing each file to another
    // thread and waiting for it costs more than a small file's conversion.
    Job job(invocation, true, share.batchFiles);
    TreeWalk walk(invocation, intoFolder, folders, share.keptPlaces, [&](FileTask&& task) {
      const bool going = signals.Noted() == 0 && Convert(invocation, task, job);
      output.DrawProgressWhenDue();
      return going;
    });
    if (walk.GiveAll() && signals.Noted() == 0) job.batch.Flush();
    walk.FinishFolders();
  } else {
    WorkQueue<FileTask> queue(jobs * kWaitingPerJob);
    TreeWalk walk(invocation, intoFolder, folders, share.keptPlaces,
                  [&](FileTask&& task) { return Give(invocation, queue, task); });
    {
      Jobs running(invocation, queue, jobs, share.batchFiles);
      walk.GiveAll();
      running.Finish(invocation);
    }
    walk.FinishFolders();
  }
  ReportUnusedCodingType(invocation);
  invocation.linkedRemovals.Tell(options, output);
  if (const int64_t left = invocation.existingLeft.load(); left > 0) {
    const std::string count = std::to_string(left);
    const auto n = static_cast<uint64_t>(left);
    output.Alert(ErrorLine(
        options.remove
            ? TranslatedCountFormat(
                  "existing target left as it is, its source kept: %s (-f replaces it; a target "
                  "left by an interrupted --remove is complete; -v names it)",
                  "existing targets left as they are, their sources kept: %s (-f replaces "
                  "them; targets left by an interrupted --remove are complete; -v names them)",
                  n, count)
            : TranslatedCountFormat(
                  "existing target left as it is: %s (-f replaces it, -v names it)",
                  "existing targets left as they are: %s (-f replaces them, -v names them)", n,
                  count)));
  }
  if (signals.NotedNow() != 0) return 128 + signals.NotedNow();
  return invocation.failed ? kSomeFailed : kAllDone;
}

}  // namespace

void ReportUsageError(const std::string& message) {
  WriteStandardError(ErrorLine(message) + "\n" +
                     Translated("Try 'zul --help' for more information.") + "\n");
}

bool ReportWriteError(int error) {
  if (error == 0) return false;
  // As a conversion's failure on standard output is told.
  Error(TargetName(kStandardStream), ErrorText(error));
  return true;
}

int InvokeZul(const Options& options, EndSignals& signals) {
  if (options.command == Command::Info) return DescribeAll(options, signals);
  const auto output = options.output ? StatusOfPath(*options.output) : std::nullopt;
  const bool intoFolder = options.output && *options.output != kStandardStream &&
                          ((output && output->IsDirectory()) || options.files.size() > 1);
  // OUT is made when it is not there, as for a walk; one that is there
  // and no folder stays the user's.
  if (intoFolder && output && !output->IsDirectory()) {
    ReportUsageError(TranslatedFormat("-o %s: several FILEs need a folder, and it is none",
                                      Quoted(*options.output)));
    return kUsageError;
  }
  return ConvertAll(options, signals, intoFolder);
}

}  // namespace domavex::zul
