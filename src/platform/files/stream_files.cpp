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
// Below this, advice to the kernel costs more than it saves.
constexpr int64_t kLargeFile = int64_t{1} << 20;

[[noreturn]] void Fail(int errnoValue) { throw FileError{errnoValue}; }

FileStatus StatusFrom(const struct stat& st) {
  return {FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)},
          S_ISREG(st.st_mode),
          S_ISDIR(st.st_mode),
          static_cast<uint32_t>(st.st_mode & 07777),
          static_cast<int64_t>(st.st_size),
          static_cast<uint32_t>(st.st_uid),
          static_cast<uint32_t>(st.st_gid)};
}

FileStatus StatusOfDescriptor(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) Fail(errno);
  return StatusFrom(st);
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

std::optional<FileStatus> StatusOfPath(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return StatusFrom(st);
}

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void WriteStandardError(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

StreamSource::~StreamSource() {
  if (owned_ && fd_ >= 0) ::close(fd_);
}

void StreamSource::Open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) Fail(errno);
  fd_ = fd;
  owned_ = true;
  status_ = StatusOfDescriptor(fd);
  if (status_.directory) Fail(EISDIR);
  mayWait_ = !status_.regular;
  // Non-blocking only so that opening a pipe cannot hang (a regular file
  // ignores the flag); reads of a pipe wait through poll, where the end
  // signals are heard.
  if (mayWait_ && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) Fail(errno);
  if (status_.size >= kLargeFile) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

void StreamSource::UseStandardInput() {
  fd_ = STDIN_FILENO;
  owned_ = false;
  status_ = StatusOfDescriptor(fd_);
  mayWait_ = !status_.regular;
}

size_t StreamSource::Read(uint8_t* buffer, size_t count, EndSignals& signals) {
  size_t done = 0;
  while (done < count) {
    if (mayWait_ && !signals.WaitReadable(fd_)) throw EndRequested{signals.Noted()};
    const ssize_t n = ::read(fd_, buffer + done, count - done);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      Fail(errno);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
    // A regular file that gives less than asked is at its end: one read
    // fewer per small file.
    if (!mayWait_ && done < count) break;
  }
  return done;
}

StreamTarget::~StreamTarget() { Discard(); }

void StreamTarget::Discard() {
  if (owned_ && fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

void StreamTarget::UseStandardOutput() {
  fd_ = STDOUT_FILENO;
  owned_ = false;
  mayWait_ = !StatusOfDescriptor(fd_).regular;
}

FileStatus StreamTarget::Status() const { return StatusOfDescriptor(fd_); }

void StreamTarget::OpenInPlace(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) Fail(errno);
  fd_ = fd;
  owned_ = true;
  mayWait_ = !StatusOfDescriptor(fd).regular;
}

// Tried first: a file without a name in folder, which nothing can see and
// which nothing is left of however the run ends; a file system without
// them gets a named temporary file instead.
void StreamTarget::CreateTemporary(const std::string& folder, uint32_t mode) {
  const std::string place = folder.empty() ? std::string(".") : folder;
  const int unnamed = ::open(place.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (unnamed >= 0) {
    fd_ = unnamed;
    owned_ = true;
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
  if (::fchown(fd_, replaced.owner, replaced.group) != 0) {
    // Not allowed to give it away: it stays the user's own. Where its group
    // cannot be kept either, the group bits were meant for another group.
    if (::fchown(fd_, static_cast<uid_t>(-1), replaced.group) != 0) mode &= ~uint32_t{070};
  }
  if (::fchmod(fd_, mode) != 0) Fail(errno);
}

void StreamTarget::CreateNamed(const std::string& folder, uint32_t mode) {
  for (int attempt = 0;; ++attempt) {
    const std::string name = TemporaryName(folder, attempt);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno == EEXIST && attempt < 100) continue;
    if (fd < 0) Fail(errno);
    fd_ = fd;
    owned_ = true;
    temporary_ = name;
    return;
  }
}

// Gives the unnamed file the name path; EEXIST when there is one.
int StreamTarget::LinkUnnamed(const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                          : errno;
}

// A failed reservation is no error: the writes meet whatever the disk says.
void StreamTarget::Reserve(int64_t size) {
  if (fd_ >= 0 && size > 0) ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, size);
}

void StreamTarget::Write(const uint8_t* bytes, size_t count, EndSignals& signals) {
  while (count > 0) {
    size_t piece = count;
    if (mayWait_) {
      if (!signals.WaitWritable(fd_)) throw EndRequested{signals.Noted()};
      piece = std::min(count, kWaitingWritePiece);
    }
    const ssize_t n = ::write(fd_, bytes, piece);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      Fail(errno);
    }
    if (n == 0) Fail(ENOSPC);
    bytes += n;
    count -= static_cast<size_t>(n);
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
  if (owned_ && fd_ >= 0) {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail(errno);
  }
  if (temporary_.empty()) return;
  const int failure = replace ? (::rename(temporary_.c_str(), path.c_str()) == 0 ? 0 : errno)
                              : RenameNoReplace(temporary_, path);
  if (failure != 0) Fail(failure);
  temporary_.clear();
}

}  // namespace domavex
