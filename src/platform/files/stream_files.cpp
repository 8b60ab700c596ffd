#include "platform/files/stream_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace domavex {
namespace {

// A write to a pipe or terminal goes out in pieces no larger than a pipe
// holds, so that a waiting write hears the end signals between them.
constexpr size_t kWaitingWritePiece = size_t{64} << 10;

[[noreturn]] void Fail(int errnoValue) { throw FileError{errnoValue}; }

FileStatus StatusOfDescriptor(int fd) {
  const auto status = StatusOf(fd);
  if (!status) Fail(errno);
  return *status;
}

// A name no other run picks: the process and the moment, tried again on
// the rare clash.
std::string TemporaryName(const std::string& folder, int attempt) {
  static const pid_t process = ::getpid();
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  std::string name = folder.empty() ? std::string(".") : folder;
  if (name.back() != '/') name += '/';
  name += ".zul-" + std::to_string(process) + "-" + std::to_string(now) + "-" +
          std::to_string(attempt) + ".tmp";
  return name;
}

// Renames without replacing: a file that appeared at path meanwhile is kept.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a hard link refuses an existing name too.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

}  // namespace

std::string ErrorText(int errnoValue) { return std::strerror(errnoValue); }

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

// As far as standard error takes it: there is nowhere left to report a
// failure.
void WriteStandardError(const std::string& text) {
  WriteAll(STDERR_FILENO, reinterpret_cast<const uint8_t*>(text.data()), text.size(), nullptr);
}

StreamSource::~StreamSource() = default;

void StreamSource::Open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) Fail(errno);
  fd_ = Descriptor::Owned(fd);
  status_ = StatusOfDescriptor(fd);
  if (status_.IsDirectory()) Fail(EISDIR);
  mayWait_ = MayWait(status_);
  // Non-blocking only so that opening a pipe cannot hang (a regular file
  // ignores the flag); reads of a pipe wait through poll, where the end
  // signals are heard.
  if (mayWait_) {
    if (const int failure = SetBlocking(fd, true)) Fail(failure);
  }
  if (status_.size >= kLargeFile) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

void StreamSource::UseStandardInput() {
  fd_ = Descriptor::Borrowed(STDIN_FILENO);
  status_ = StatusOfDescriptor(fd_.Get());
  mayWait_ = MayWait(status_);
}

size_t StreamSource::Read(uint8_t* buffer, size_t count, EndSignals& signals) {
  size_t done = 0;
  while (done < count) {
    if (mayWait_ && !signals.Wait({fd_.Get(), false})) throw EndRequested{signals.Noted()};
    const Transfer read = ReadSome(fd_.Get(), buffer + done, count - done);
    if (read.error == EAGAIN) continue;
    if (read.error != 0) Fail(read.error);
    if (read.bytes == 0) break;
    done += read.bytes;
    // A regular file that gives less than asked is at its end: one read
    // fewer per small file.
    if (!mayWait_ && done < count) break;
  }
  return done;
}

StreamTarget::~StreamTarget() { Discard(); }

void StreamTarget::Discard() {
  fd_.Close();
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

void StreamTarget::UseStandardOutput() {
  fd_ = Descriptor::Borrowed(STDOUT_FILENO);
  mayWait_ = MayWait(StatusOfDescriptor(fd_.Get()));
}

FileStatus StreamTarget::Status() const { return StatusOfDescriptor(fd_.Get()); }

void StreamTarget::OpenInPlace(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) Fail(errno);
  fd_ = Descriptor::Owned(fd);
  mayWait_ = MayWait(StatusOfDescriptor(fd));
}

// Tried first: a file without a name in folder, which nothing can see and
// which nothing is left of however the run ends; a file system without
// them gets a named temporary file instead.
void StreamTarget::CreateTemporary(const std::string& folder, uint32_t mode) {
  const std::string place = folder.empty() ? std::string(".") : folder;
  const int unnamed = ::open(place.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (unnamed >= 0) {
    fd_ = Descriptor::Owned(unnamed);
    unnamed_ = true;
    folder_ = place;
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    Fail(errno);
  } else {
    CreateNamed(place, mode);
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
  if (::fchmod(fd, mode) != 0) Fail(errno);
}

void StreamTarget::CreateNamed(const std::string& folder, uint32_t mode) {
  for (int attempt = 0;; ++attempt) {
    const std::string name = TemporaryName(folder, attempt);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno == EEXIST && attempt < 100) continue;
    if (fd < 0) Fail(errno);
    fd_ = Descriptor::Owned(fd);
    temporary_ = name;
    return;
  }
}

// Gives the unnamed file the name path; EEXIST when there is one.
int StreamTarget::LinkUnnamed(const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_.Get());
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0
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
    if (write.error != 0) Fail(write.error);
    bytes += piece;
    count -= piece;
  }
}

void StreamTarget::Finish(const std::string& path, bool replace) {
  if (unnamed_) {
    // Linked under a name of its own first when it replaces a file, so
    // that the rename puts it in place in one step.
    int failure = 0;
    for (int attempt = 0; replace; ++attempt) {
      const std::string name = TemporaryName(folder_, attempt);
      failure = LinkUnnamed(name);
      if (failure == EEXIST && attempt < 100) continue;
      if (failure == 0) temporary_ = name;
      break;
    }
    if (!replace) failure = LinkUnnamed(path);
    if (failure != 0) Fail(failure);
    unnamed_ = false;
  }
  if (const int failure = fd_.Close()) Fail(failure);
  if (temporary_.empty()) return;
  const int failure = replace ? (::rename(temporary_.c_str(), path.c_str()) == 0 ? 0 : errno)
                              : RenameNoReplace(temporary_, path);
  if (failure != 0) Fail(failure);
  temporary_.clear();
}

}  // namespace domavex
