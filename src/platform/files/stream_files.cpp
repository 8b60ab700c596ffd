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

bool IsPipeAt(int folder, const std::string& name) {
  const auto status = StatusAt(folder, name, true);
  return status && status->kind == FileKind::Pipe;
}

// Sets the mode. A file system that keeps no modes (FAT through FUSE)
// refuses the call: that does, while its fixed mode lets no one else in
// beyond what mode would.
int SetMode(int fd, uint32_t mode) {
  if (::fchmod(fd, mode) == 0) return 0;
  const int refusal = errno;
  if (refusal != ENOSYS && refusal != EOPNOTSUPP) return refusal;
  struct stat now {};
  if (::fstat(fd, &now) != 0 || (now.st_mode & ~mode & 077) != 0) return refusal;
  return 0;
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

bool StreamSource::ChangedWhileRead(const std::optional<FileStatus>& left) const {
  if (!named_ || !status_.IsRegular()) return false;
  // A file that the kernel makes up as it is read (in /proc, /sys) says
  // it is empty, whatever it gives.
  if (read_ != status_.size) return status_.size != 0 || !MadeUpWhenRead(fd_.Get());
  const auto now = StatusOf(fd_.Get());
  return now && !SameState(status_, *now) && !(left && SameState(*left, *now));
}

std::optional<std::string> StreamSource::AccessList() const {
  if (!named_ || !status_.IsRegular()) return std::nullopt;
  return AccessListOf(fd_.Get());
}

int StreamSource::Sync() const { return ::fsync(fd_.Get()) == 0 ? 0 : errno; }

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

void StreamTarget::Empty() {
  if (::ftruncate(fd_.Get(), 0) != 0) Fail(errno, FileStep::Write);
}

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
  made_ = StatusOfDescriptor(fd_.Get(), FileStep::Create);
  mayWait_ = false;
}

void StreamTarget::TakeOwnerOf(const FileStatus& source) {
  const int fd = fd_.Get();
  if (made_.owner == source.owner && made_.group == source.group) return;
  if (::fchown(fd, source.owner, source.group) == 0 || made_.group == source.group) return;
  if (::fchown(fd, static_cast<uid_t>(-1), source.group) == 0) return;
  // The group bits beyond what everyone may were meant for source's group.
  const uint32_t groupOnly = 070 & ~((made_.mode & 07) << 3);
  if ((made_.mode & groupOnly) == 0) return;
  if (const int failure = SetMode(fd, made_.mode & ~groupOnly)) Fail(failure, FileStep::Create);
}

void StreamTarget::TakeTimesOf(const FileStatus& source) {
  if (const int failure = TakeTimes(fd_.Get(), source)) Fail(failure, FileStep::Write);
}

void StreamTarget::TakeOverFrom(const FileStatus& replaced, uint32_t mode) {
  const int fd = fd_.Get();
  if (::fchown(fd, replaced.owner, replaced.group) != 0) {
    // Not allowed to give it away: it stays the user's own. Where its group
    // cannot be kept either, the group bits were meant for another group.
    if (::fchown(fd, static_cast<uid_t>(-1), replaced.group) != 0) mode &= ~uint32_t{070};
  }
  if (const int failure = SetMode(fd, mode)) Fail(failure, FileStep::Create);
}

void StreamTarget::LimitAccess(const std::optional<std::string>& sourceList, bool madeWithoutList) {
  if (const int failure = LimitAccessListOfNew(fd_.Get(), sourceList, madeWithoutList)) {
    Fail(failure, FileStep::Create);
  }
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

void StreamTarget::Close() {
  if (const int failure = fd_.Close()) Fail(failure, FileStep::Write);
}

void StreamTarget::Finish(const std::string& name, bool replace) {
  PutInPlace(name, replace);
  Close();
}

int StreamTarget::SyncFileSystem() const { return ::syncfs(fd_.Get()) == 0 ? 0 : errno; }

int StreamTarget::Sync() const { return ::fsync(fd_.Get()) == 0 ? 0 : errno; }

// Waits for the file's own bytes, which are on their way or there: a write
// that failed on the way is told here, to this file alone.
int StreamTarget::WriteFailure() const {
  constexpr unsigned kAll =
      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
  return ::sync_file_range(fd_.Get(), 0, 0, kAll) == 0 ? 0 : errno;
}

int StreamTarget::SyncFolderAt(int folder, const char* name) const {
  return domavex::SyncFolderAt(folder, name, fd_.Get());
}

}  // namespace domavex
