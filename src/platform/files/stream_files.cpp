#include "platform/files/stream_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/files/file_access_list.h"

namespace domavex {
namespace {

// A write to a pipe or terminal goes out in pieces no larger than a pipe
// holds, so that a waiting write hears the end signals between them.
constexpr size_t kWaitingWritePiece = size_t{64} << 10;

[[noreturn]] void Fail(int errnoValue, FileStep step) { throw FileError{errnoValue, step}; }

FileStatus StatusOfDescriptor(int fd, FileStep step) {
  const auto status = StatusOf(fd);
  if (!status) Fail(errno, step);
  return *status;
}

// Whether fd was opened for the given direction: a standard stream closed
// at the start stands in opened the other way round.
bool OpenFor(int fd, bool writing) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  const int mode = flags & O_ACCMODE;
  return mode == O_RDWR || mode == (writing ? O_WRONLY : O_RDONLY);
}

// Between two looks at a named pipe that nobody reads yet.
constexpr auto kReaderLook = std::chrono::milliseconds(20);

// A name in its folder that no other run or job picks: the process and
// the moment, tried again on the rare clash.
std::string TemporaryName(int attempt) {
  static const pid_t process = ::getpid();
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  return ".zul-" + std::to_string(process) + "-" + std::to_string(now) + "-" +
         std::to_string(attempt) + ".tmp";
}

// Takes the first temporary name that no file has: take(name) gives 0,
// EEXIST (the next name is tried) or another error number, which is given
// back. The name taken is kept in taken.
template <typename Take>
int TakeTemporaryName(std::string& taken, Take take) {
  for (int attempt = 0;; ++attempt) {
    const std::string name = TemporaryName(attempt);
    const int failure = take(name);
    if (failure == EEXIST && attempt < 100) continue;
    if (failure == 0) taken = name;
    return failure;
  }
}

// Renames without replacing: a file that appeared at the name meanwhile is
// kept.
int RenameNoReplace(int folder, const std::string& from, const std::string& to) {
  if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a hard link refuses an existing name too.
  if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) return errno;
  ::unlinkat(folder, from.c_str(), 0);
  return 0;
}

// The folder's entries on the disk. A folder that cannot be opened for it
// (one that may be written but not read) or a file system that cannot
// sync folders is left as it is: the file itself is already synced.
int SyncFolder(int folder) {
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  const int failure = SyncFolderEntries(fd);
  ::close(fd);
  return failure;
}

bool IsPipeAt(int folder, const std::string& name) {
  const auto status = StatusAt(folder, name, true);
  return status && status->kind == FileKind::Pipe;
}

}  // namespace

std::string ErrorText(int errnoValue) { return std::strerror(errnoValue); }

StreamSource::~StreamSource() = default;

void StreamSource::Open(const std::string& path) { OpenAt(kWorkingFolder, path, true); }

void StreamSource::OpenAt(int folder, const std::string& name, bool followLink) {
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW);
  const int fd = ::openat(folder, name.c_str(), flags);
  if (fd < 0) Fail(errno, FileStep::Open);
  fd_ = Descriptor::Owned(fd);
  status_ = StatusOfDescriptor(fd, FileStep::Open);
  if (status_.IsDirectory()) Fail(EISDIR, FileStep::Open);
  mayWait_ = MayWait(status_);
  named_ = true;
  // Non-blocking only so that opening a pipe cannot hang (a regular file
  // ignores the flag); reads of a pipe wait through poll, where the end
  // signals are heard.
  if (mayWait_) {
    if (const int failure = SetBlocking(fd, true)) Fail(failure, FileStep::Open);
  }
  if (status_.size >= kLargeFile) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

void StreamSource::UseStandardInput() {
  if (!OpenFor(STDIN_FILENO, false)) Fail(EBADF, FileStep::Open);
  fd_ = Descriptor::Borrowed(STDIN_FILENO);
  status_ = StatusOfDescriptor(fd_.Get(), FileStep::Open);
  mayWait_ = MayWait(status_);
}

size_t StreamSource::Read(uint8_t* buffer, size_t count, EndSignals& signals) {
  size_t done = 0;
  while (done < count) {
    if (mayWait_ && !signals.Wait({fd_.Get(), false})) throw EndRequested{signals.Noted()};
    const Transfer read = ReadSome(fd_.Get(), buffer + done, count - done);
    if (read.error == EAGAIN) continue;
    if (read.error != 0) Fail(read.error, FileStep::Read);
    if (read.bytes == 0) break;
    done += read.bytes;
    // A regular file that gives less than asked is at its end: one read
    // fewer per small file.
    if (!mayWait_ && done < count) break;
  }
  read_ += static_cast<int64_t>(done);
  return done;
}

std::optional<int64_t> StreamSource::Place() const {
  if (!status_.IsRegular()) return std::nullopt;
  const off_t place = ::lseek(fd_.Get(), 0, SEEK_CUR);
  if (place < 0) return std::nullopt;
  return static_cast<int64_t>(place);
}

size_t StreamSource::ReadAt(uint8_t* buffer, size_t count, int64_t at) const {
  size_t done = 0;
  while (done < count) {
    const Transfer read =
        ReadSomeAt(fd_.Get(), buffer + done, count - done, at + static_cast<int64_t>(done));
    if (read.error != 0) Fail(read.error, FileStep::Read);
    if (read.bytes == 0) break;
    done += read.bytes;
  }
  return done;
}

// Standard input shares its place with whoever gave it: it is left behind
// what was converted, as a read would have left it.
void StreamSource::MovePast(int64_t count) {
  read_ += count;
  ::lseek(fd_.Get(), static_cast<off_t>(count), SEEK_CUR);
}

bool StreamSource::ChangedWhileRead() const {
  if (!named_ || !status_.IsRegular()) return false;
  if (read_ != status_.size) return true;
  const auto now = StatusOf(fd_.Get());
  return now && now->size != status_.size;
}

std::optional<std::string> StreamSource::AccessList() const {
  if (!named_ || !status_.IsRegular()) return std::nullopt;
  return AccessListOf(fd_.Get());
}

StreamTarget::~StreamTarget() { Discard(); }

void StreamTarget::Discard() {
  fd_.Close();
  if (!temporary_.empty()) ::unlinkat(folder_, temporary_.c_str(), 0);
  temporary_.clear();
}

void StreamTarget::UseStandardOutput() {
  if (!OpenFor(STDOUT_FILENO, true)) Fail(EBADF, FileStep::Open);
  fd_ = Descriptor::Borrowed(STDOUT_FILENO);
  mayWait_ = MayWait(StatusOfDescriptor(fd_.Get(), FileStep::Open));
}

FileStatus StreamTarget::Status() const { return StatusOfDescriptor(fd_.Get(), FileStep::Open); }

bool StreamTarget::IsTerminal() const { return ::isatty(fd_.Get()) == 1; }

// Opened without waiting: a device opens at once, and so does a named
// pipe that someone reads. One that nobody reads refuses (ENXIO) and is
// tried again after a pause in which the end signals are heard; an open
// that waited for a reader could not be woken by them in a run of several
// jobs. Writes to it stay non-blocking, so that they wait only through the
// end signals.
FileStatus StreamTarget::OpenInPlace(int folder, const std::string& name, EndSignals& signals) {
  const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd = -1;
  while ((fd = ::openat(folder, name.c_str(), flags)) < 0 && errno == ENXIO &&
         IsPipeAt(folder, name)) {
    if (!signals.Pause(kReaderLook)) throw EndRequested{signals.Noted()};
  }
  if (fd < 0) Fail(errno, FileStep::Open);
  fd_ = Descriptor::Owned(fd);
  const FileStatus status = StatusOfDescriptor(fd, FileStep::Open);
  mayWait_ = MayWait(status);
  return status;
}

// Tried first: a file without a name in folder, which nothing can see and
// which nothing is left of however the run ends; a file system without
// them gets a named temporary file instead.
void StreamTarget::CreateTemporary(int folder, uint32_t mode) {
  folder_ = folder;
  const int unnamed = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (unnamed >= 0) {
    fd_ = Descriptor::Owned(unnamed);
    unnamed_ = true;
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    Fail(errno, FileStep::Create);
  } else {
    CreateNamed(mode);
  }
  mayWait_ = false;
}

void StreamTarget::TakeOverFrom(const FileStatus& replaced, uint32_t mode) {
  const int fd = fd_.Get();
  if (::fchown(fd, replaced.owner, replaced.group) != 0) {
    // Not allowed to give it away: it stays the user's own. Where its group
    // cannot be kept either, the group bits were meant for another group.
    if (::fchown(fd, static_cast<uid_t>(-1), replaced.group) != 0) mode &= ~uint32_t{070};
  }
  if (::fchmod(fd, mode) != 0) Fail(errno, FileStep::Create);
}

void StreamTarget::LimitAccess(const std::optional<std::string>& sourceList) {
  if (const int failure = LimitAccessList(fd_.Get(), sourceList)) Fail(failure, FileStep::Create);
}

void StreamTarget::CreateNamed(uint32_t mode) {
  int fd = -1;
  const int failure = TakeTemporaryName(temporary_, [&](const std::string& name) {
    fd = ::openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    return fd < 0 ? errno : 0;
  });
  if (failure != 0) Fail(failure, FileStep::Create);
  fd_ = Descriptor::Owned(fd);
}

// Gives the unnamed file the name in its folder; EEXIST when there is one.
int StreamTarget::LinkUnnamed(const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_.Get());
  return ::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                         : errno;
}

// All of it at once: the size is known before the first write.
void StreamTarget::Reserve(int64_t size) {
  if (!fd_.IsOpen()) return;
  SpaceReservation reservation;
  reservation.Start(fd_.Get(), true);
  reservation.Cover(0, size, 0);
}

// A pipe or terminal is written once the end signals' wait says it takes
// more, a piece at a time; the standard streams are never switched to
// non-blocking, as other programs share them.
void StreamTarget::Write(const uint8_t* bytes, size_t count, EndSignals& signals) {
  while (count > 0) {
    size_t piece = count;
    if (mayWait_) {
      if (!signals.Wait({fd_.Get(), true})) throw EndRequested{signals.Noted()};
      piece = std::min(count, kWaitingWritePiece);
    }
    const Transfer write = WriteAll(fd_.Get(), bytes, piece, &signals);
    if (write.error == kWaitGaveUp) throw EndRequested{signals.Noted()};
    if (write.error != 0) Fail(write.error, FileStep::Write);
    bytes += piece;
    count -= piece;
  }
}

void StreamTarget::Finish(const std::string& name, bool replace, bool durable) {
  if (durable && ::fsync(fd_.Get()) != 0) Fail(errno, FileStep::Write);
  if (unnamed_) {
    // Linked under a name of its own first when it replaces a file, so
    // that the rename puts it in place in one step.
    const auto link = [&](const std::string& temporary) { return LinkUnnamed(temporary); };
    const int failure = replace ? TakeTemporaryName(temporary_, link) : LinkUnnamed(name);
    if (failure != 0) Fail(failure, FileStep::Create);
    unnamed_ = false;
  }
  if (const int failure = fd_.Close()) Fail(failure, FileStep::Write);
  if (!temporary_.empty()) {
    const int failure =
        replace ? (::renameat(folder_, temporary_.c_str(), folder_, name.c_str()) == 0 ? 0 : errno)
                : RenameNoReplace(folder_, temporary_, name);
    if (failure != 0) Fail(failure, FileStep::Create);
    temporary_.clear();
  }
  if (durable) {
    if (const int failure = SyncFolder(folder_)) Fail(failure, FileStep::Write);
  }
}

Removal RemoveSource(int folder, const std::string& name, const FileIdentity& expected,
                     int& error) {
  const auto now = StatusAt(folder, name, false);
  if (!now || now->identity != expected) return Removal::Changed;
  if (::unlinkat(folder, name.c_str(), 0) == 0) return Removal::Done;
  error = errno;
  return Removal::Failed;
}

}  // namespace domavex
