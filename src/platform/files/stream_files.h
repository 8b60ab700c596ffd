// Files as a command-line tool streams them: a source read in blocks, a
// target written in blocks, and a new target written under a temporary
// name in its own folder and renamed into place only when it is complete.
// Failures throw FileError with the system's error number and the step
// that failed; an end signal heard while a pipe or terminal keeps a read
// or write waiting throws EndRequested. Paths are the machine's own
// (UTF-8), as given. Beneath it is the descriptor core both programs share
// (descriptor.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/descriptor.h"
#include "platform/files/end_signals.h"

namespace domavex {

// What a failed call was doing to its file.
enum class FileStep { Open, Create, Read, Write };

struct FileError {
  int errnoValue;
  FileStep step = FileStep::Open;
};
struct EndRequested {
  int signal;
};

// The system's text for an error number.
std::string ErrorText(int errnoValue);

class StreamSource {
 public:
  StreamSource() = default;
  StreamSource(const StreamSource&) = delete;
  StreamSource& operator=(const StreamSource&) = delete;
  ~StreamSource();

  void Open(const std::string& path);  // a directory is refused with EISDIR
  // The same for a name in the folder open as folder (or kWorkingFolder);
  // a link is followed only when followLink (ELOOP otherwise).
  void OpenAt(int folder, const std::string& name, bool followLink);
  // Refused with EBADF when standard input was closed at the start.
  void UseStandardInput();
  // As the source was when it was opened.
  const FileStatus& Status() const { return status_; }
  // Up to count bytes; fewer only at the end of the source.
  size_t Read(uint8_t* buffer, size_t count, EndSignals& signals);
  // For a source whose bytes can be read at any offset (a regular file,
  // by name or on standard input): the offset the next Read starts at;
  // nothing for a stream.
  std::optional<int64_t> Place() const;
  // Up to count bytes from the offset at, which Read's place does not
  // follow; fewer only at the end of the file. From several threads at once.
  size_t ReadAt(uint8_t* buffer, size_t count, int64_t at) const;
  // Moves Read's place on past count bytes that ReadAt gave from there, as
  // if Read had read them.
  void MovePast(int64_t count);
  // For a regular file opened by name, once it has been read to its end:
  // whether it ended before its size at the start, or its size or times
  // are not those it had when it was opened (a write in place), so that
  // what was read matches no state of it. left: a state that the file's
  // own invocation brought it to meanwhile without touching its bytes,
  // which is taken for the one it was opened in.
  bool ChangedWhileRead(const std::optional<FileStatus>& left = std::nullopt) const;
  // The access list of a regular file opened by name (see
  // file_access_list.h); nothing otherwise.
  std::optional<std::string> AccessList() const;
  // Puts the file's bytes on the disk, as one that another file's removal
  // relies on; 0, or the system's error number.
  int Sync() const;

 private:
  FileStatus status_;
  Descriptor fd_;
  bool mayWait_ = false;
  bool named_ = false;
  int64_t read_ = 0;
};

class StreamTarget {
 public:
  StreamTarget() = default;
  StreamTarget(const StreamTarget&) = delete;
  StreamTarget& operator=(const StreamTarget&) = delete;
  ~StreamTarget();  // a temporary file not yet put in place is removed

  // Refused with EBADF when standard output was closed at the start.
  void UseStandardOutput();
  FileStatus Status() const;
  bool IsTerminal() const;
  // An existing file that is no regular file (a device, a named pipe),
  // name in the folder open as folder (or kWorkingFolder): written where
  // it is, as renaming onto it would replace the node itself. A named pipe
  // that nobody reads yet is looked at again every few tens of
  // milliseconds until someone does, with the end signals heard between.
  // Gives the status of what was opened, which may not be what the name
  // led to a moment before.
  FileStatus OpenInPlace(int folder, const std::string& name, EndSignals& signals);
  // For a regular file opened in place (through a descriptor's link):
  // its old bytes go before the new ones are written, as a redirection
  // does.
  void Empty();
  // A new file in the folder open as folder (or kWorkingFolder), without a
  // name or under a temporary one, created with mode (less the umask). The
  // folder stays open until Finish or the end of the target.
  void CreateTemporary(int folder, uint32_t mode);
  // A new file as it was made.
  const FileStatus& Made() const { return made_; }
  // For a new file made from the regular file source: source's owner and
  // group where the system allows (root gives a file away, a user may give
  // it one of the groups they are in); where its group stays other than
  // source's, no group bits beyond those everyone has.
  void TakeOwnerOf(const FileStatus& source);
  // For a new file: source's access and modification times.
  void TakeTimesOf(const FileStatus& source);
  // For a new file that is to replace replaced: its owner and group where
  // the system allows (a user cannot give a file away), then exactly mode.
  void TakeOverFrom(const FileStatus& replaced, uint32_t mode);
  // For a new file: the source's access list narrowed to the file's mode,
  // or none when the source has none (see LimitAccessList); madeWithoutList
  // when its folder is known to have given it none.
  void LimitAccess(const std::optional<std::string>& sourceList, bool madeWithoutList);
  // Reserves disk space for size bytes ahead, where the file system can.
  void Reserve(int64_t size);
  void Write(const uint8_t* bytes, size_t count, EndSignals& signals);
  // A new file gets the name in its folder, replacing an existing file
  // only when replace is set (EEXIST otherwise); nothing waits for the
  // disk. Then, or for a file written where it is, Close.
  void PutInPlace(const std::string& name, bool replace);
  void Close();
  // Both, for a file that need not reach the disk first.
  void Finish(const std::string& name, bool replace);

  // What makes a new file durable, one step at a time, so that the files
  // of a batch share each wait: its bytes on the disk before it takes its
  // name, by a sync of its whole file system or by its own; whether a
  // write of its own failed on the way to the disk since it was made;
  // after PutInPlace, its folder's new entry (where the folder cannot be
  // opened for that, through its whole file system). Each gives 0, or the
  // system's error number. A crash then leaves the old file or the new
  // one, never an empty or partial one in its place.
  int SyncFileSystem() const;
  int Sync() const;
  int WriteFailure() const;
  // A folder's entries, name in the folder open as folder (or
  // kWorkingFolder): where it cannot be opened for that, the whole file
  // system of this file is synced instead, which must be the folder's.
  int SyncFolderAt(int folder, const char* name) const;

 private:
  void Discard();
  void CreateNamed(uint32_t mode);
  int LinkUnnamed(const std::string& name);
  Descriptor fd_;
  bool mayWait_ = false;
  bool unnamed_ = false;  // a file without a name yet (O_TMPFILE)
  int folder_ = kWorkingFolder;
  std::string temporary_;  // in folder_
  FileStatus made_;
};

// How removing a converted source went.
struct Removal {
  enum Outcome {
    Done,
    Moved,    // the name leads to another file, or to none
    Changed,  // the same file, but its bytes or its status changed
    Failed,   // error says why
  };
  Outcome outcome = Done;
  int error = 0;
  // Moved: the name in the same folder under which the file found at the
  // name is kept, when it could not be put back (another one took the
  // name meanwhile); empty otherwise.
  std::string keptAs = {};
  // Done, for a file read with other names: its status once this name
  // went (their count in links), where the system could tell it.
  std::optional<FileStatus> left = {};
};

// Removes name from the folder open as folder (or kWorkingFolder) only
// while it is the file that was read, as read gives it from before the
// read: the same file, of the same size and times. No rename can slip in
// between the look and the removal: the file is first moved to a
// temporary name of its own in the folder and looked at there; a file
// that turns out to be another is put back under its name, and one that
// is the file read is removed under the temporary name. Nothing here
// waits for the disk, so that removals can be made durable together.
Removal RemoveSource(int folder, const std::string& name, const FileStatus& read);

}  // namespace domavex
