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

// Renames to a temporary name, which no other file has: where the file
// system lacks the flag, a look first stands in for it, as no other
// process picks the program's temporary names.
int RenameAside(int folder, const std::string& from, const std::string& temporary) {
  if (::renameat2(folder, from.c_str(), folder, temporary.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (StatusAt(folder, temporary, false)) return EEXIST;
  return ::renameat(folder, from.c_str(), folder, temporary.c_str()) == 0 ? 0 : errno;
}

bool IsDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool IsPipeAt(int folder, const std::string& name) {
  const auto status = StatusAt(folder, name, true);
  return status && status->kind == FileKind::Pipe;
}

}  // namespace

std::string ErrorText(int errnoValue) { return std::strerror(errnoValue); }

bool IsTemporaryName(std::string_view name) {
  constexpr std::string_view kStart = ".zul-";
  constexpr std::string_view kEnd = ".tmp";
  if (!name.starts_with(kStart) || !name.ends_with(kEnd)) return false;
  std::string_view numbers = name.substr(kStart.size(), name.size() - kStart.size() - kEnd.size());
  for (int part = 0; part < 3; ++part) {
    const size_t dash = part < 2 ? numbers.find('-') : numbers.size();
    if (dash == std::string_view::npos || !IsDigits(numbers.substr(0, dash))) return false;
    numbers.remove_prefix(std::min(dash + 1, numbers.size()));
  }
  return true;
}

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
  return now && !SameState(status_, *now);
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
  if (::fchmod(fd, made_.mode & ~groupOnly) != 0) Fail(errno, FileStep::Create);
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
// Linked through its own descriptor where the kernel lets the process that
// opened it do so (or root), as the way through /proc costs a path walk of
// its own; the kernel refuses that with ENOENT before it looks at the name.
int StreamTarget::LinkUnnamed(const std::string& name) {
  if (::linkat(fd_.Get(), "", folder_, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno != ENOENT) return errno;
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

void StreamTarget::PutInPlace(const std::string& name, bool replace) {
  if (unnamed_) {
    // Linked under a name of its own first when it replaces a file, so
    // that the rename puts it in place in one step.
    const auto link = [&](const std::string& temporary) { return LinkUnnamed(temporary); };
    const int failure = replace ? TakeTemporaryName(temporary_, link) : LinkUnnamed(name);
    if (failure != 0) Fail(failure, FileStep::Create);
    unnamed_ = false;
  }
  if (!temporary_.empty()) {
    const int failure =
        replace ? (::renameat(folder_, temporary_.c_str(), folder_, name.c_str()) == 0 ? 0 : errno)
                : RenameNoReplace(folder_, temporary_, name);
    if (failure != 0) Fail(failure, FileStep::Create);
    temporary_.clear();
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

// The name is looked at before the move (which sets the change time), the
// temporary name after it.
Removal RemoveSource(int folder, const std::string& name, const FileStatus& read) {
  const auto now = StatusAt(folder, name, false);
  if (!now || now->identity != read.identity) return {Removal::Moved};
  if (!SameState(read, *now)) return {Removal::Changed};
  // The temporary name lies in the folder that name does, which may be a
  // path's.
  const std::string above = name.substr(0, name.rfind('/') + 1);
  std::string temporary;
  int failure = TakeTemporaryName(
      temporary, [&](const std::string& free) { return RenameAside(folder, name, above + free); });
  if (failure != 0) return {Removal::Failed, failure};
  const std::string aside = above + temporary;
  const auto moved = StatusAt(folder, aside, false);
  if (!moved || !SameState(read, *moved, false)) {
    // Another file took the name between the look and the move.
    if (RenameNoReplace(folder, aside, name) != 0) return {Removal::Moved, 0, temporary};
    return {moved && moved->identity == read.identity ? Removal::Changed : Removal::Moved};
  }
  if (::unlinkat(folder, aside.c_str(), 0) == 0) return {};
  failure = errno;
  RenameNoReplace(folder, aside, name);
  return {Removal::Failed, failure};
}

}  // namespace domavex
