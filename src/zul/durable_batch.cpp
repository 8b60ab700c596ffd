#include "zul/durable_batch.h"

#include <algorithm>
#include <utility>

#include "platform/messages/messages.h"
#include "zul/error_line.h"
#include "zul/name_quoting.h"
#include "zul/target_decision.h"
#include "zul/target_failure.h"
#include "zul/target_names.h"

namespace domavex::zul {
namespace {

int DescriptorOf(const std::shared_ptr<const Folder>& folder) {
  return folder ? folder->Fd() : kWorkingFolder;
}

uint64_t DeviceOf(const WaitingFile& file) { return file.target->Made().identity.device; }

// The target's folder, as a name in the folder DescriptorOf gives.
std::string TargetFolderName(const Conversion& task) {
  return task.targetFolder ? "." : FolderOf(task.targetName);
}

bool SameFolder(const std::optional<FileIdentity>& identity, const std::string& name, int folder,
                const std::optional<FileIdentity>& otherIdentity, const std::string& otherName,
                int otherFolder) {
  if (identity || otherIdentity) return identity == otherIdentity;
  return name == otherName && folder == otherFolder;
}

// Only the file that was converted goes, under the name it was read by,
// and only as it was read: never a link to it, nor a file put at that name
// meanwhile, nor one written into since.
std::optional<Failure> RemoveConvertedSource(Invocation& invocation, const Conversion& task,
                                             const FileStatus& source) {
  // Its bytes were taken as they were read: nothing of them is left to
  // remove, and the pipe itself stays for its other users.
  if (source.IsStream()) {
    return Failure{Translated(
        "converted, but not removed: a named pipe keeps no bytes of its own; what it passed on "
        "is in the target")};
  }
  const Removal removal = invocation.linkedRemovals.Remove(
      DescriptorOf(task.sourceFolder), task.sourceName, source, task.order, task.sourceShown);
  switch (removal.outcome) {
    case Removal::Done:
      return std::nullopt;
    case Removal::Moved:
      if (!removal.keptAs.empty()) {
        return Failure{TranslatedFormat(
            "converted, but not removed: the name no longer leads to it; the file found there "
            "is kept as %s",
            Quoted(Joined(FolderOf(task.sourceShown), removal.keptAs)))};
      }
      return Failure{Translated("converted, but not removed: the name no longer leads to it")};
    case Removal::Changed:
      return Failure{Translated("converted, but not removed: it changed after it was read")};
    case Removal::Failed:
      break;
  }
  return Failure{TranslatedFormat("converted, but not removed: %s", ErrorText(removal.error))};
}

}  // namespace

DurableBatch::DurableBatch(Invocation& invocation, bool inOrder, size_t files)
    : invocation_(invocation), inOrder_(inOrder), capacity_(std::max<size_t>(files, 1)) {}

DurableBatch::~DurableBatch() {
  for (const Entry& entry : entries_) {
    if (!entry.file) Write(entry);
  }
}

void DurableBatch::Add(WaitingFile file) {
  if (files_ == 0) first_ = std::chrono::steady_clock::now();
  entries_.push_back({std::move(file), {}, false, std::nullopt});
  ++files_;
}

void DurableBatch::Line(std::string text) { Queue(std::move(text), false); }

void DurableBatch::Warn(std::string text) { Queue(std::move(text), true); }

void DurableBatch::Fail(const std::string& sourceShown, const Failure& failure) {
  invocation_.failed = true;
  Queue(ErrorLine(failure.subject.empty() ? SourceName(sourceShown) : failure.subject,
                  failure.reason),
        true);
}

void DurableBatch::Queue(std::string text, bool alert) {
  if (inOrder_ && files_ > 0) {
    entries_.push_back({std::nullopt, std::move(text), alert, std::nullopt});
  } else {
    Write({std::nullopt, std::move(text), alert, std::nullopt});
  }
}

void DurableBatch::Write(const Entry& line) {
  if (line.alert) {
    invocation_.output.Alert(line.line);
  } else {
    invocation_.output.Line(line.line);
  }
}

bool DurableBatch::Due() const {
  return files_ >= capacity_ ||
         (files_ > 0 && std::chrono::steady_clock::now() - first_ >= kBatchAge);
}

std::chrono::nanoseconds DurableBatch::TimeLeft() const {
  const auto waited = std::chrono::steady_clock::now() - first_;
  return waited >= kBatchAge ? std::chrono::nanoseconds(0) : kBatchAge - waited;
}

void DurableBatch::Flush() {
  if (files_ > 0) {
    SyncTargets();
    PlaceTargets();
    SyncTargetFolders();
    CloseTargets();
    RemoveSources();
    SyncSourceFolders();
  }
  Tell();
  entries_.clear();
  files_ = 0;
}

// One sync for each file system, and then each target asked whether a
// write of its own failed on the way, so that a failure is told for its
// own file.
void DurableBatch::SyncTargets() {
  std::vector<uint64_t> synced;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (!Going(entries_[i])) continue;
    const uint64_t device = DeviceOf(*entries_[i].file);
    if (std::find(synced.begin(), synced.end(), device) != synced.end()) continue;
    synced.push_back(device);
    SyncFileSystem(i);
  }
  for (Entry& entry : entries_) {
    if (!Going(entry)) continue;
    if (const int error = entry.file->target->WriteFailure()) {
      entry.failure = TargetFailure(entry.file->task.targetShown, error, FileStep::Write);
    }
  }
}

// The targets on the file system of the one at first: one alone is synced
// alone; several by one sync of their file system, and each alone where
// that fails (a write failed somewhere on it, perhaps in another program's
// file).
void DurableBatch::SyncFileSystem(size_t first) {
  const uint64_t device = DeviceOf(*entries_[first].file);
  std::vector<Entry*> on;
  for (size_t i = first; i < entries_.size(); ++i) {
    if (Going(entries_[i]) && DeviceOf(*entries_[i].file) == device) on.push_back(&entries_[i]);
  }
  if (on.size() > 1) {
    const Conversion& task = on.front()->file->task;
    const StreamTarget& target = *on.front()->file->target;
    if (SyncShared(device, DescriptorOf(task.targetFolder), TargetFolderName(task),
                   [&] { return target.SyncFileSystem(); })) {
      return;
    }
  }
  for (Entry* entry : on) {
    if (const int error = entry->file->target->Sync()) {
      entry->failure = TargetFailure(entry->file->task.targetShown, error, FileStep::Write);
    }
  }
}

// Where the file system's shared sync reaches the disk and has not
// failed: true once it is done. A failure is remembered, and the files
// are synced one by one instead.
template <typename Sync>
bool DurableBatch::SyncShared(uint64_t device, int folder, const std::string& name, Sync sync) {
  const auto reaches = [&] { return SharedSyncReachesDisk(folder, name.c_str()); };
  if (!invocation_.syncs.Worth(device, reaches)) return false;
  if (sync() == 0) return true;
  invocation_.syncs.Failed(device);
  return false;
}

// Each under its name; what appeared there meanwhile is kept unless -f.
void DurableBatch::PlaceTargets() {
  for (Entry& entry : entries_) {
    if (!Going(entry)) continue;
    WaitingFile& file = *entry.file;
    if (invocation_.options.force) {
      if ((entry.failure = ReplacesMadeFile(invocation_, file.task))) continue;
    }
    try {
      file.target->PutInPlace(file.task.targetName, invocation_.options.force);
      entry.placed = true;
      if (file.making) file.making->Keep();
    } catch (const FileError& error) {
      entry.failure = PlacingFailure(file.task.targetShown, error.errnoValue);
    }
  }
}

// The folder of each target put in place.
// The folder once, however many files it has for the step.
void DurableBatch::AddFolder(std::vector<FolderSync>& folders, FolderSync folder) {
  for (FolderSync& known : folders) {
    if (SameFolder(known.identity, known.name, known.folder, folder.identity, folder.name,
                   folder.folder)) {
      known.files.push_back(folder.files.front());
      return;
    }
  }
  folders.push_back(std::move(folder));
}

void DurableBatch::SyncTargetFolders() {
  std::vector<FolderSync> folders;
  for (Entry& entry : entries_) {
    if (!entry.placed || !Going(entry)) continue;
    const Conversion& task = entry.file->task;
    FolderSync folder{
        task.targetFolder ? std::optional(task.targetFolder->Status().identity) : std::nullopt,
        TargetFolderName(task),
        DescriptorOf(task.targetFolder),
        DeviceOf(*entry.file),
        entry.file->target.get(),
        {&entry}};
    AddFolder(folders, std::move(folder));
  }
  SyncFolders(folders, [](Entry& entry, int error) {
    entry.failure = TargetFailure(entry.file->task.targetShown, error, FileStep::Write);
  });
}

void DurableBatch::CloseTargets() {
  for (Entry& entry : entries_) {
    if (!entry.placed || !Going(entry)) continue;
    try {
      entry.file->target->Close();
    } catch (const FileError& error) {
      entry.failure = TargetFailure(entry.file->task.targetShown, error.errnoValue, error.step);
    }
  }
}

void DurableBatch::RemoveSources() {
  for (Entry& entry : entries_) {
    if (!Going(entry) || !entry.file->removing) continue;
    entry.failure = RemoveConvertedSource(invocation_, entry.file->task, entry.file->source);
    entry.removed = !entry.failure;
  }
}

// The folder of each source removed.
void DurableBatch::SyncSourceFolders() {
  std::vector<FolderSync> folders;
  for (Entry& entry : entries_) {
    if (!entry.removed) continue;
    const Conversion& task = entry.file->task;
    const uint64_t device = entry.file->source.identity.device;
    FolderSync folder{
        task.sourceFolder ? std::optional(task.sourceFolder->Status().identity) : std::nullopt,
        task.sourceFolder ? "." : FolderOf(task.sourceName),
        DescriptorOf(task.sourceFolder),
        device,
        nullptr,
        {&entry}};
    AddFolder(folders, std::move(folder));
  }
  SyncFolders(folders, [](Entry& entry, int error) {
    entry.failure = Failure{TranslatedFormat(
        "converted, but its removal may not be on the disk: %s", ErrorText(error))};
  });
}

// A target's folder goes through the target (which is open, and may be in
// a folder open as a place only); a source's through the folder itself, or
// where that cannot be opened, by a sync of every file system. The shared
// sync needs a descriptor on the file system: the target, or a walked
// folder.
template <typename Failed>
void DurableBatch::SyncFolders(std::vector<FolderSync>& folders, Failed failed) {
  std::vector<uint64_t> synced;
  for (const FolderSync& folder : folders) {
    const auto onIt = std::count_if(folders.begin(), folders.end(), [&](const FolderSync& other) {
      return other.device == folder.device;
    });
    if (onIt < 2 || std::find(synced.begin(), synced.end(), folder.device) != synced.end() ||
        (folder.target == nullptr && folder.folder == kWorkingFolder)) {
      continue;
    }
    if (SyncShared(folder.device, folder.folder, folder.name, [&] {
          return folder.target != nullptr ? folder.target->SyncFileSystem()
                                          : SyncFileSystemOf(folder.folder);
        })) {
      synced.push_back(folder.device);
    }
  }
  for (const FolderSync& folder : folders) {
    if (std::find(synced.begin(), synced.end(), folder.device) != synced.end()) continue;
    const int error = folder.target != nullptr
                          ? folder.target->SyncFolderAt(folder.folder, folder.name.c_str())
                          : domavex::SyncFolderAt(folder.folder, folder.name.c_str(), -1);
    if (error == 0) continue;
    for (Entry* entry : folder.files) failed(*entry, error);
  }
}

void DurableBatch::Tell() {
  for (const Entry& entry : entries_) {
    if (!entry.file) {
      Write(entry);
    } else if (entry.failure) {
      invocation_.failed = true;
      const Conversion& task = entry.file->task;
      invocation_.output.Failure(
          entry.failure->subject.empty() ? SourceName(task.sourceShown) : entry.failure->subject,
          entry.failure->reason);
    } else if (invocation_.options.verbose) {
      invocation_.output.Line(Quoted(entry.file->task.sourceShown) + " -> " +
                              Quoted(entry.file->task.targetShown));
    }
  }
}

}  // namespace domavex::zul
