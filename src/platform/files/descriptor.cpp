/*
 * Wraps the Linux calls for file status, times, syncing, reading, writing and space reservation,
 * and reports failures as values instead of throwing. Status queries all pass through StatusFrom,
 * so they fill FileStatus alike whether they start from a descriptor, a path or a name in a
 * folder. A SpaceReservation is started on a descriptor, extended ahead of the writes and given
 * back before that descriptor is closed, since it keeps only the number and owns nothing.
 */
#include "platform/files/descriptor.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

namespace domavex {

// The header spells the number out without including fcntl.h; the functions here hand it straight
// to the system's *at calls, so the two must agree.
static_assert(kWorkingFolder == AT_FDCWD);

namespace {

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Directory;
  if (S_ISFIFO(mode)) return FileKind::Pipe;
  if (S_ISSOCK(mode)) return FileKind::Socket;
  if (S_ISBLK(mode)) return FileKind::BlockDevice;
  if (S_ISLNK(mode)) return FileKind::Link;
  // Whatever matched none of the tests above ends here, so an unknown type also counts as a
  // character device.
  return FileKind::CharacterDevice;
}

int64_t Nanoseconds(const timespec& time) {
  return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileStatus StatusFrom(const struct stat& st) {
  return {FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)},
          KindOf(st.st_mode),
          static_cast<uint32_t>(st.st_mode & 07777),
          static_cast<int64_t>(st.st_size),
          static_cast<uint32_t>(st.st_uid),
          static_cast<uint32_t>(st.st_gid),
          static_cast<uint64_t>(st.st_nlink),
          static_cast<uint64_t>(st.st_rdev),
          Nanoseconds(st.st_mtim),
          Nanoseconds(st.st_ctim),
          Nanoseconds(st.st_atim)};
}

// Whole seconds rounded down, so that a time before 1970 keeps its
// nanoseconds within a second.
timespec Timespec(int64_t nanoseconds) {
  constexpr int64_t kSecond = 1'000'000'000;
  int64_t seconds = nanoseconds / kSecond;
  int64_t rest = nanoseconds % kSecond;
  // Division truncates toward zero: -1 ns gives 0 seconds and a rest of -1, corrected here to -1
  // second and 999,999,999 ns. The system refuses a negative nanosecond part.
  if (rest < 0) {
    rest += kSecond;
    --seconds;
  }
  return {static_cast<time_t>(seconds), static_cast<long>(rest)};
}

// Puts the entries of the folder open as fd on the disk; 0, or the
// system's error number. A file system that cannot sync folders is no
// failure.
int SyncFolderEntries(int fd) { return ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno; }

}  // namespace

bool AlignedBlock::Allocate() {
  // The size, 262,144 bytes, is a multiple of the 4096 alignment, as aligned_alloc requires. A
  // second call keeps the block already held.
  if (!bytes_) bytes_.reset(static_cast<uint8_t*>(std::aligned_alloc(4096, kBlockSize)));
  return bytes_ != nullptr;
}

// Memory from aligned_alloc must go back through free; the default deleter would use delete.
void AlignedBlock::Free::operator()(uint8_t* bytes) const { std::free(bytes); }

std::optional<FileStatus> StatusOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return StatusFrom(st);
}

std::optional<FileStatus> StatusOfPath(const std::string& path, int* error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (error != nullptr) *error = errno;
    return std::nullopt;
  }
  return StatusFrom(st);
}

std::optional<FileStatus> StatusAt(int folder, const std::string& name, bool followLink,
                                   int* error) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, followLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
    if (error != nullptr) *error = errno;
    return std::nullopt;
  }
  return StatusFrom(st);
}

std::optional<std::string> LinkAt(int folder, const std::string& name) {
  std::string text(4096, '\0');
  const ssize_t length = ::readlinkat(folder, name.c_str(), text.data(), text.size());
  // readlinkat cuts a long target without saying so, and a full buffer may hold a cut one. Only
  // targets of up to 4095 bytes are therefore accepted.
  if (length < 0 || static_cast<size_t>(length) >= text.size()) return std::nullopt;
  text.resize(static_cast<size_t>(length));
  return text;
}

size_t LongestNameIn(int folder) {
  // AT_FDCWD is no real descriptor, so fpathconf cannot take it and the path "." is asked about
  // instead. An error or a file system without a limit gives 255.
  const long longest =
      folder == AT_FDCWD ? ::pathconf(".", _PC_NAME_MAX) : ::fpathconf(folder, _PC_NAME_MAX);
  return longest > 0 ? static_cast<size_t>(longest) : 255;
}

bool MayWait(int fd) {
  const auto status = StatusOf(fd);
  return status && MayWait(*status);
}

int SetBlocking(int fd, bool blocking) {
  const int flags = ::fcntl(fd, F_GETFL);
  const int wanted = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
  return ::fcntl(fd, F_SETFL, wanted) == 0 ? 0 : errno;
}

// The access time is left out, as merely reading the file may move it.
bool SameState(const FileStatus& before, const FileStatus& now, bool withChange) {
  return before.identity == now.identity && before.size == now.size &&
         before.modified == now.modified && (!withChange || before.changed == now.changed);
}

int TakeTimes(int fd, const FileStatus& like) {
  // The system expects the access time first and the modification time second.
  const timespec times[2] = {Timespec(like.accessed), Timespec(like.modified)};
  return ::futimens(fd, times) == 0 ? 0 : errno;
}

int TakeTimesAt(int folder, const std::string& name, const FileStatus& like) {
  const timespec times[2] = {Timespec(like.accessed), Timespec(like.modified)};
  return ::utimensat(folder, name.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

int SyncFileSystemOf(int fd) { return ::syncfs(fd) == 0 ? 0 : errno; }

// Local disk file systems, whose syncfs writes out what their disk has
// not yet got, and those in memory. Any other (FUSE, NFS, SMB) is synced
// file by file: FUSE sends no FSYNC to its server for a syncfs.
bool SharedSyncReachesDisk(int folder, const char* name) {
  constexpr std::array<uint32_t, 11> kReaching = {
      EXT4_SUPER_MAGIC,  XFS_SUPER_MAGIC,   BTRFS_SUPER_MAGIC,     F2FS_SUPER_MAGIC,
      TMPFS_MAGIC,       RAMFS_MAGIC,       OVERLAYFS_SUPER_MAGIC, REISERFS_SUPER_MAGIC,
      MSDOS_SUPER_MAGIC, EXFAT_SUPER_MAGIC, NILFS_SUPER_MAGIC};
  // Open as a place only: a folder that may not be read still tells.
  const int fd = ::openat(folder, name, O_PATH | O_CLOEXEC);
  if (fd < 0) return false;
  struct statfs kind {};
  const bool known = ::fstatfs(fd, &kind) == 0;
  ::close(fd);
  // Some of these numbers have their top bit set; the cast makes them compare equal even where
  // f_type is a signed 32-bit field. A folder that could not be examined counts as not reaching
  // the disk.
  return known && std::find(kReaching.begin(), kReaching.end(),
                            static_cast<uint32_t>(kind.f_type)) != kReaching.end();
}

bool MadeUpWhenRead(int fd) {
  struct statfs kind {};
  return ::fstatfs(fd, &kind) == 0 &&
         (kind.f_type == PROC_SUPER_MAGIC || kind.f_type == SYSFS_MAGIC);
}

int SyncFolderAt(int folder, const char* name, int sameFileSystem) {
  const int fd = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    // Only a refused permission leads to the wider sync; any other error, such as a missing
    // folder, goes back to the caller.
    if (errno != EACCES) return errno;
    if (!SharedSyncReachesDisk(folder, name)) return EACCES;
    // sync reports no result, so this path gives 0 whatever happens.
    if (sameFileSystem < 0) {
      ::sync();
      return 0;
    }
    return ::syncfs(sameFileSystem) == 0 ? 0 : errno;
  }
  // The result is kept before close, which could change errno.
  const int failure = SyncFolderEntries(fd);
  ::close(fd);
  return failure;
}

uint64_t OpenFilesLimit() {
  rlimit limit{};
  // Without a limit, or when it cannot be read, the answer is 1,048,576, so callers get a finite
  // number.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return uint64_t{1} << 20;
  }
  return limit.rlim_cur;
}

Descriptor::Descriptor(Descriptor&& other) noexcept : fd_(other.fd_), owned_(other.owned_) {
  // Leaves the source closed, so that its destructor does not close the descriptor now held here.
  other.fd_ = -1;
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  // Without this test, assigning an object to itself would close its own descriptor. The error of
  // closing the old one is dropped.
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    owned_ = other.owned_;
    other.fd_ = -1;
  }
  return *this;
}

int Descriptor::Close() {
  const int fd = fd_;
  // Cleared before the close, so a later call or the destructor cannot close a number the system
  // may have given out again. A failed close is not retried for the same reason: Linux has
  // released the number even on EINTR.
  fd_ = -1;
  if (fd < 0 || !owned_) return 0;
  return ::close(fd) == 0 ? 0 : errno;
}

Transfer ReadSome(int fd, uint8_t* buffer, size_t count) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, count);
    // A short count is passed on as it is; filling the buffer is up to the caller.
    if (n >= 0) return {static_cast<size_t>(n), 0};
    if (errno != EINTR) return {0, errno};
  }
}

Transfer ReadSomeAt(int fd, uint8_t* buffer, size_t count, int64_t at) {
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, count, static_cast<off_t>(at));
    if (n >= 0) return {static_cast<size_t>(n), 0};
    if (errno != EINTR) return {0, errno};
  }
}

Transfer WriteAll(int fd, const uint8_t* bytes, size_t count, FileWait* wait) {
  Transfer done;
  while (done.bytes < count) {
    // A write may take only a part: if 4 of 10 bytes go, the next turn offers the 6 from offset 4.
    // On failure done.bytes still tells how many were written.
    const ssize_t n = ::write(fd, bytes + done.bytes, count - done.bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && wait != nullptr) {
      if (wait->Wait({fd, true, done.bytes})) continue;
      done.error = kWaitGaveUp;
      return done;
    }
    if (n <= 0) {
      done.error = n < 0 ? errno : ENOSPC;
      return done;
    }
    done.bytes += static_cast<size_t>(n);
  }
  return done;
}

void SpaceReservation::Start(int fd, bool regular) {
  fd_ = fd;
  reserving_ = regular;
  reserved_ = 0;
}

void SpaceReservation::Cover(int64_t written, int64_t end, int64_t step) {
  // With a step of 1 MiB, the first call for 256 KiB reserves 0 to 1 MiB, and further calls up to
  // that end return here. One for 1.25 MiB, with 1 MiB written, then reserves from 1 to 2 MiB.
  if (!reserving_ || end <= reserved_) return;
  const int64_t from = std::max(reserved_, written);
  const int64_t length = std::max(step, end - from);
  // Once this fails, reserving_ stays false until the next Start, so Cover makes no more system
  // calls.
  reserving_ = ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, from, length) == 0;
  reserved_ = from + length;  // a failure may still have reserved a part
}

void SpaceReservation::GiveBack(int64_t written) {
  if (reserved_ <= written) return;
  const auto status = StatusOf(fd_);
  // The size comes from the file itself, not from written, so a file longer than that keeps its
  // bytes. reserved_ is cleared only on success, which lets a later call try again.
  if (status && ::ftruncate(fd_, status->size) == 0) reserved_ = 0;
}

}  // namespace domavex
