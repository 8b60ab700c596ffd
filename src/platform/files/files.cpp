#include "platform/files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files/file_kinds.h"
#include "platform/files/file_permissions.h"
#include "platform/files/program_exit.h"

namespace domavex {

int RunTimeErrorCode(int errnoValue) {
  switch (errnoValue) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case 0:
      return kReadPastEnd;
    default:
      return errnoValue;
  }
}

void ThrowRunTimeError(int errnoValue) { throw RunTimeError{RunTimeErrorCode(errnoValue)}; }

std::string FileNameToUtf8(const Text& name) { return Cp437ToUtf8(name, true); }

std::optional<Text> FileNameFromUtf8(std::string_view utf8) {
  Text name;
  size_t pos = 0;
  while (pos < utf8.size()) {
    // Below 0x80 a byte stands for itself in both spellings; above it only
    // the characters 0x80-0xFF of the code page come back the same (a
    // malformed sequence decodes to U+FFFD, which it lacks).
    const auto code = UnicodeToCp437(DecodeUtf8(utf8, pos));
    if (!code) return std::nullopt;
    name.push_back(static_cast<char>(*code));
  }
  return name;
}

std::optional<FileIdentity> IdentityOf(const Text& name) {
  struct stat st {};
  if (::stat(FileNameToUtf8(name).c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

std::optional<int64_t> FileSizeOf(const Text& name) {
  struct stat st {};
  if (::stat(FileNameToUtf8(name).c_str(), &st) != 0) return std::nullopt;
  return static_cast<int64_t>(st.st_size);
}

namespace {

// Opens without waiting: a named pipe would otherwise hold the open until
// its other end is opened, with keys and signals unheard. A file it creates
// gets the permission bits given. Gives the descriptor, still non-blocking,
// or -errno.
int OpenNow(const std::string& path, int flags, uint32_t permissions = kReadWriteBits) {
  const int fd =
      ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, static_cast<mode_t>(permissions));
  return fd < 0 ? -errno : fd;
}

// Takes a descriptor or -errno as OpenNow gives it.
int Blocking(int fd) {
  if (fd < 0) return fd;
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0) return fd;
  const int failure = errno;
  ::close(fd);
  return -failure;
}

// Opens for reading; what SourceRefusal names is refused with its number.
// A file that may keep a reader waiting (a device) stays non-blocking, so
// that Read waits only through its FileWait.
int OpenForReading(const std::string& path) {
  if (const int stream = StreamRefusal(path)) return -stream;
  const int fd = OpenNow(path, O_RDONLY);
  if (fd < 0) return fd;
  if (const int failure = SourceRefusal(fd)) {
    ::close(fd);
    return -failure;
  }
  return MayWait(fd) ? fd : Blocking(fd);
}

// Opened without cutting it, so that an existing file can be narrowed first:
// its old bytes were as readable as it was, the new ones may not be. A file
// the open creates already has at most the bits given, and narrowing then
// changes nothing. Gives the descriptor or -errno.
int OpenTarget(const std::string& path, uint32_t permissions) {
  const int fd = Blocking(OpenNow(path, O_WRONLY | O_CREAT, permissions));
  if (fd < 0) return fd;
  struct stat st {};
  int failure = ::fstat(fd, &st) != 0 ? errno : 0;
  if (failure == 0 && S_ISREG(st.st_mode)) {
    const auto mode = static_cast<uint32_t>(st.st_mode);
    const uint32_t narrowed = NarrowedMode(mode, permissions);
    if (narrowed != (mode & 07777) && ::fchmod(fd, static_cast<mode_t>(narrowed)) != 0)
      failure = errno;
    if (failure == 0 && ::ftruncate(fd, 0) != 0) failure = errno;
  }
  if (failure == 0) return fd;
  ::close(fd);
  return -failure;
}

// The program's own terminal is refused before a byte reaches it. A
// target that may keep the writer waiting (a pipe, a device) is written
// without blocking, so that it waits only through its FileWait. Gives
// whether it may wait.
bool AdmitTarget(int fd) {
  if (IsProgramTerminal(fd)) {
    ::close(fd);
    ThrowRunTimeError(EBUSY);
  }
  if (!MayWait(fd)) return false;
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
    const int failure = errno;
    ::close(fd);
    ThrowRunTimeError(failure);
  }
  return true;
}

}  // namespace

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool InputFile::OpenPathGuarded(const std::string& path, IoResult& result) {
  Close();
  const int fd = OpenForReading(path);
  if (fd < 0) {
    result.Set(-fd);
    return false;
  }
  fd_ = fd;
  mayWait_ = MayWait(fd);
  result.Set(0);
  return true;
}

bool InputFile::OpenGuarded(const Text& name, IoResult& result) {
  return OpenPathGuarded(FileNameToUtf8(name), result);
}

void InputFile::Open(const Text& name) {
  Close();
  const int fd = OpenForReading(FileNameToUtf8(name));
  if (fd < 0) ThrowRunTimeError(-fd);
  fd_ = fd;
  mayWait_ = MayWait(fd);
}

size_t InputFile::Read(uint8_t* buffer, size_t count) {
  if (fd_ < 0) ThrowRunTimeError(EBADF);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd_, buffer + done, count - done);
    if (n < 0 && errno == EAGAIN && mayWait_) {
      // What a device holds so far, so that the run can go on with it.
      if (done > 0 || wait_ == nullptr || !wait_->Wait({fd_, false})) break;
      continue;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowRunTimeError(errno);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

void InputFile::ReadExact(uint8_t* buffer, size_t count) {
  if (Read(buffer, count) != count) throw RunTimeError{kReadPastEnd};
}

bool InputFile::AtEnd() {
  if (fd_ < 0) ThrowRunTimeError(EBADF);
  struct stat st {};
  if (::fstat(fd_, &st) != 0) ThrowRunTimeError(errno);
  const off_t position = ::lseek(fd_, 0, SEEK_CUR);
  if (position < 0) ThrowRunTimeError(errno);
  return position >= st.st_size;
}

void InputFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::optional<FileIdentity> InputFile::Identity() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

std::optional<int64_t> InputFile::Size() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return std::nullopt;
  return static_cast<int64_t>(st.st_size);
}

uint32_t InputFile::Permissions() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return kOwnerOnlyBits;
  return SourcePermissions(static_cast<uint32_t>(st.st_mode), S_ISREG(st.st_mode));
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) {
    try {
      Flush();
    } catch (const RunTimeError&) {
      // The program is already ending through another error.
    }
    GiveBackReserve();
    ::close(fd_);
  }
  std::free(buffer_);
}

void OutputFile::Create(const Text& name, uint32_t permissions) {
  if (fd_ >= 0) Close();
  const int fd = OpenTarget(FileNameToUtf8(name), permissions);
  if (fd < 0) ThrowRunTimeError(-fd);
  mayWait_ = AdmitTarget(fd);
  if (!buffer_) buffer_ = static_cast<uint8_t*>(std::aligned_alloc(4096, kBlockSize));
  if (!buffer_) {
    ::close(fd);
    ThrowRunTimeError(ENOMEM);
  }
  struct stat st {};
  fd_ = fd;
  used_ = 0;
  written_ = 0;
  reserved_ = 0;
  reserving_ = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// A failed reservation (no support, too little space) is no error: the
// writes themselves then meet and report whatever the disk says.
void OutputFile::ReserveFor(size_t count) {
  const int64_t end = written_ + static_cast<int64_t>(count);
  if (!reserving_ || end <= reserved_) return;
  const int64_t from = std::max(reserved_, written_);
  const int64_t length = std::max(kReserveStep, end - from);
  reserving_ = ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, from, length) == 0;
  reserved_ = from + length;  // a failure may still have reserved a part
}

// Only a regular file holds its bytes itself; a removed pipe or device
// node has passed them on.
void OutputFile::FailIfNameless() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) ThrowRunTimeError(errno);
  if (S_ISREG(st.st_mode) && st.st_nlink == 0) ThrowRunTimeError(ENOENT);
}

// Cutting the file to its own size frees the reserved space past its end;
// it can never cut written bytes.
void OutputFile::GiveBackReserve() {
  struct stat st {};
  if (reserved_ <= written_ || ::fstat(fd_, &st) != 0) return;
  if (::ftruncate(fd_, st.st_size) == 0) reserved_ = 0;
}

void OutputFile::Write(const uint8_t* bytes, size_t count) {
  if (fd_ < 0) ThrowRunTimeError(EBADF);
  while (count > 0) {
    const size_t room = kBlockSize - used_;
    const size_t take = count < room ? count : room;
    std::memcpy(buffer_ + used_, bytes, take);
    used_ += take;
    bytes += take;
    count -= take;
    if (used_ == kBlockSize) Flush();
  }
}

size_t OutputFile::Commit(size_t count) {
  if (fd_ < 0) ThrowRunTimeError(EBADF);
  const size_t taken = std::min(count, Room());
  used_ += taken;
  if (used_ < kBlockSize && !mayWait_) return taken;
  const int64_t before = written_ + static_cast<int64_t>(used_ - taken);
  Flush();
  return static_cast<size_t>(
      std::clamp<int64_t>(written_ - before, 0, static_cast<int64_t>(taken)));
}

void OutputFile::Flush() {
  ReserveFor(used_);
  size_t done = 0;
  while (done < used_) {
    const ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
    if (n < 0 && errno == EAGAIN && mayWait_ && wait_ != nullptr) {
      if (wait_->Wait({fd_, true})) continue;
      break;  // given up: the rest is dropped
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      used_ = 0;  // what could not be written is lost with the error
      ThrowRunTimeError(errno);
    }
    if (n == 0) {
      used_ = 0;
      ThrowRunTimeError(ENOSPC);
    }
    done += static_cast<size_t>(n);
    written_ += n;
  }
  used_ = 0;
}

void OutputFile::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  try {
    Flush();
    FailIfNameless();
  } catch (...) {
    GiveBackReserve();
    ::close(fd);
    fd_ = -1;
    throw;
  }
  GiveBackReserve();
  fd_ = -1;
  if (::close(fd) != 0) ThrowRunTimeError(errno);
}

}  // namespace domavex
