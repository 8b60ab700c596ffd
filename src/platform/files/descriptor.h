// The descriptor core under both file stacks (the form's files and zul's
// streams): an owned descriptor, what the system says about a file, reads
// and writes with one rule for interruptions and for files that are not
// ready, disk space reserved ahead of the writes, and the block both
// programs convert in. Failures are error numbers here; each stack turns
// them into its own error type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/files/file_wait.h"

namespace domavex {

// Blocks are 256 KiB, so that a block stays in the L2 cache between the
// read, the conversion and the write; whole-MiB writes were measured twice
// as slow and far less steady.
inline constexpr size_t kBlockSize = size_t{256} << 10;

// Below this, advice to the kernel or a reservation costs more than it
// saves.
inline constexpr int64_t kLargeFile = int64_t{1} << 20;

// kBlockSize bytes aligned to a page, so that a block is read and written
// straight from where it is converted.
class AlignedBlock {
 public:
  // Takes the memory once; false when it cannot be had.
  bool Allocate();
  uint8_t* data() const { return bytes_.get(); }

 private:
  struct Free {
    void operator()(uint8_t* bytes) const;
  };
  std::unique_ptr<uint8_t, Free> bytes_;
};

// Same device and inode: two names for one file.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
struct FileIdentityHash {
  size_t operator()(const FileIdentity& identity) const {
    return std::hash<uint64_t>()(identity.inode * 31 + identity.device);
  }
};

enum class FileKind {
  Regular,
  Directory,
  Pipe,
  Socket,
  CharacterDevice,  // a terminal, /dev/null and the like
  BlockDevice,      // a disk or a part of one
  Link,             // a symbolic link, seen only where links are not followed
};

struct FileStatus {
  FileIdentity identity;
  FileKind kind = FileKind::CharacterDevice;
  uint32_t mode = 0;  // permission bits
  int64_t size = 0;
  uint32_t owner = 0;
  uint32_t group = 0;
  uint64_t links = 0;
  uint64_t deviceNumber = 0;  // the device a device file stands for
  // The last change of its bytes and of anything about it (its times,
  // mode, owner, links), and its last read as the file system keeps it,
  // in nanoseconds since the epoch.
  int64_t modified = 0;
  int64_t changed = 0;
  int64_t accessed = 0;
  bool IsRegular() const { return kind == FileKind::Regular; }
  bool IsDirectory() const { return kind == FileKind::Directory; }
  // Bytes that cannot be read from their start twice: a named pipe or a
  // socket.
  bool IsStream() const { return kind == FileKind::Pipe || kind == FileKind::Socket; }
};

// Whether the file is still as it was: the same file, of the same size,
// with the same times, so that a write into it in place shows too.
// withChange compares the change time as well, which a rename sets.
bool SameState(const FileStatus& before, const FileStatus& now, bool withChange = true);

// Gives the file open as fd the access and modification times of like
// (the change time is the system's); 0, or the system's error number.
int TakeTimes(int fd, const FileStatus& like);
// The same for name in the folder open as folder (or kWorkingFolder),
// which may be open as a place only; a link is not followed.
int TakeTimesAt(int folder, const std::string& name, const FileStatus& like);

// Stands for the working folder where a folder descriptor is asked for:
// a name is then taken as a path from there.
inline constexpr int kWorkingFolder = -100;

// Nothing when the system cannot tell; errno then says why.
std::optional<FileStatus> StatusOf(int fd);
// What the link name in the folder open as folder (or kWorkingFolder)
// says; nothing when it is no link.
std::optional<std::string> LinkAt(int folder, const std::string& name);
// Follows links; nothing when the name leads nowhere, and then error (if
// given) holds the system's error number.
std::optional<FileStatus> StatusOfPath(const std::string& path, int* error = nullptr);
// The same for a name in the folder open as folder (or kWorkingFolder);
// a link is followed only when followLink, and is otherwise seen as one.
std::optional<FileStatus> StatusAt(int folder, const std::string& name, bool followLink,
                                   int* error = nullptr);

// The longest name a file may have in the folder open as folder (or
// kWorkingFolder), by its file system's rule.
size_t LongestNameIn(int folder);

// Not a regular file: a read or a write may have to wait for it.
inline bool MayWait(const FileStatus& status) { return !status.IsRegular(); }
// The same for an open file; false when it cannot be looked at.
bool MayWait(int fd);

// Switches O_NONBLOCK; 0, or the system's error number.
int SetBlocking(int fd, bool blocking);

// Puts everything of the file system that the file open as fd lies on on
// the disk (not through a folder open as a place only); 0, or the
// system's error number.
int SyncFileSystemOf(int fd);
// Whether a sync of the whole file system that the folder name in the
// folder open as folder (or kWorkingFolder) lies on reaches its disk: it
// does on local disk file systems (and on those in memory, which have none
// to reach); a FUSE or network file system may answer it without passing
// it on, where it does pass on the sync of each file and folder.
bool SharedSyncReachesDisk(int folder, const char* name);
// Whether fd is a file of the kernel's own (in /proc or /sys), whose
// bytes are made up as it is read and whose size says nothing of them.
bool MadeUpWhenRead(int fd);
// The same for the folder name in the folder open as folder (which may
// be open as a place only). A folder that cannot be opened to be synced
// (one that may be written but not read) has its whole file system
// synced instead, through sameFileSystem, a descriptor of a file in it;
// or every file system, when there is none (-1); where that sync does not
// reach the disk, EACCES is given.
int SyncFolderAt(int folder, const char* name, int sameFileSystem);

// The most descriptors the process may have open (its soft limit).
uint64_t OpenFilesLimit();

// An open descriptor and whether it is closed with its owner: the standard
// streams are only borrowed.
class Descriptor {
 public:
  Descriptor() = default;
  static Descriptor Owned(int fd) { return Descriptor(fd, true); }
  static Descriptor Borrowed(int fd) { return Descriptor(fd, false); }
  ~Descriptor() { Close(); }
  Descriptor(Descriptor&& other) noexcept;
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  // Closes it if owned, and lets it go either way; 0, or the error number
  // of the close.
  int Close();

 private:
  Descriptor(int fd, bool owned) : fd_(fd), owned_(owned) {}
  int fd_ = -1;
  bool owned_ = false;
};

// One step of a read or a write: the bytes it moved and the system's error
// number (0: none).
struct Transfer {
  size_t bytes = 0;
  int error = 0;
};
// The error of a write whose wait gave up.
inline constexpr int kWaitGaveUp = -1;

// One read of up to count bytes, tried again when a signal interrupts it.
// No bytes and no error: the end of the file; EAGAIN: nothing is ready.
Transfer ReadSome(int fd, uint8_t* buffer, size_t count);
// The same at the file's offset at, leaving its position alone: from any
// number of threads at once.
Transfer ReadSomeAt(int fd, uint8_t* buffer, size_t count, int64_t at);

// All count bytes, each write tried again when a signal interrupts it.
// When the file takes nothing for now (EAGAIN), wait decides whether to go
// on (error kWaitGaveUp when it gives up), told how many bytes are written
// so far; without one, that is the error.
// A write that takes nothing at all means a full disk (ENOSPC).
Transfer WriteAll(int fd, const uint8_t* bytes, size_t count, FileWait* wait);

// Disk space reserved ahead of the writes of a regular file, without
// changing its size: the file system then skips its per-block
// delayed-allocation work. A failed reservation (no support, too little
// space) is no error: the writes meet whatever the disk says, and no more
// is tried.
class SpaceReservation {
 public:
  // For the file behind fd; one that is no regular file gets none.
  void Start(int fd, bool regular);
  // Makes sure the space for the file's first end bytes is reserved, at
  // least step bytes from the reserved end or from written, whichever lies
  // further.
  void Cover(int64_t written, int64_t end, int64_t step);
  // Frees what is reserved past the file's end: cutting the file to its own
  // size can never cut written bytes.
  void GiveBack(int64_t written);

 private:
  int fd_ = -1;
  bool reserving_ = false;
  int64_t reserved_ = 0;  // bytes from the start whose space is reserved
};

}  // namespace domavex
