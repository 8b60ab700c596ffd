// The converted files of one job that wait to be made durable together. A
// target that replaces a file, or whose source is to go, reaches the disk
// before it takes its name, its folder's new entry after that, and only
// then does its source go, the removal made durable in turn. The files of
// a batch share each of those waits (one sync for each file system, one
// for each folder) rather than paying them one by one, where a file
// system's shared sync reaches its disk; elsewhere (FUSE, network file
// systems), or once it failed, each file and folder is synced by its own
// before any source goes. A crash at any
// moment leaves each source, or its complete target; a failure is told
// for the file it concerns alone, and its source stays.
//
// A batch is flushed once it holds as many files as its job may keep
// open, or once its first file has waited kBatchAge, also while its job
// waits for the next file; and at the end of the invocation. A batch that is dropped
// instead (an end signal) leaves every one of its sources, and none of
// its targets took its name.
//
// In an invocation of one job the lines keep the order of the files: while files
// wait, the lines of the files after them wait with them.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/stream_files.h"
#include "zul/invocation.h"
#include "zul/making_mark.h"

namespace domavex::zul {

inline constexpr auto kBatchAge = std::chrono::milliseconds(100);

// A file converted and not yet in place.
struct WaitingFile {
  Conversion task;
  std::unique_ptr<StreamTarget> target;
  std::optional<MakingMark> making;
  FileStatus source;  // as it was read, for its removal
  bool replacing;     // its target replaces a file
  bool removing;      // its source goes once the target is on the disk
};

class DurableBatch {
 public:
  // inOrder: the invocation's one job, whose lines keep the files' order; files:
  // how many it may hold (at least one: flushed right after it).
  DurableBatch(Invocation& invocation, bool inOrder, size_t files);
  ~DurableBatch();  // drops the files that wait, and writes the lines that wait with them
  DurableBatch(const DurableBatch&) = delete;
  DurableBatch& operator=(const DurableBatch&) = delete;

  void Add(WaitingFile file);
  // A line of the invocation, now or after the files that wait before it.
  void Line(std::string text);
  // The same for a warning, which -q does not leave out.
  void Warn(std::string text);
  // A file that failed: the invocation has failed, and the line says why,
  // -q or not.
  void Fail(const std::string& sourceShown, const Failure& failure);

  bool Empty() const { return files_ == 0; }
  // Full, or its first file has waited long enough.
  bool Due() const;
  // How long its first file may still wait.
  std::chrono::nanoseconds TimeLeft() const;
  // Puts each file in place, durable, removes its source, and writes the
  // lines in order.
  void Flush();

 private:
  // A file, or a line that waits for the files before it.
  struct Entry {
    std::optional<WaitingFile> file;
    std::string line;
    bool alert = false;  // the line is one that -q does not leave out
    std::optional<Failure> failure;
    bool placed = false;
    bool removed = false;
  };
  // A folder whose new entries or removals are to reach the disk, and the
  // files whose step it is.
  struct FolderSync {
    std::optional<FileIdentity> identity;  // a walked folder's
    std::string name;                      // in folder
    int folder;
    uint64_t device;
    const StreamTarget* target;  // one put in it; nothing for a source's folder
    std::vector<Entry*> files;
  };
  bool Going(const Entry& entry) const { return entry.file && !entry.failure; }
  void Queue(std::string text, bool alert);
  void Write(const Entry& line);
  void SyncTargets();
  void SyncFileSystem(size_t first);
  template <typename Sync>
  bool SyncShared(uint64_t device, int folder, const std::string& name, Sync sync);
  void PlaceTargets();
  void SyncTargetFolders();
  void CloseTargets();
  void RemoveSources();
  void SyncSourceFolders();
  static void AddFolder(std::vector<FolderSync>& folders, FolderSync folder);
  // Each folder once; several on one file system by one sync of it.
  // Where a folder fails, so do its files, as failed(error) says.
  template <typename Failed>
  void SyncFolders(std::vector<FolderSync>& folders, Failed failed);
  void Tell();

  Invocation& invocation_;
  const bool inOrder_;
  const size_t capacity_;
  std::vector<Entry> entries_;
  size_t files_ = 0;
  std::chrono::steady_clock::time_point first_;
};

}  // namespace domavex::zul
