#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/file_permissions.h"
#include "platform/program_exit.h"
#include "platform/terminal_signals.h"

namespace domavex {

namespace {

bool MayWait(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode);
}

}  // namespace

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

// Opens for reading; a directory is refused with EISDIR, as reading it
// would fail anyway. A file that may keep a reader waiting (a pipe) stays
// non-blocking, so that Read can hear signals while it waits.
int OpenForReading(const std::string& path) {
  const int fd = OpenNow(path, O_RDONLY);
  if (fd < 0) return fd;
  struct stat st {};
  const int failure = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (failure != 0) {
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
      if (done > 0) break;  // what a pipe holds so far, so the run can go on
      if (!TerminalSignals::WaitReadable(fd_)) {
        throw ProgramExit{128 + TerminalSignals::EndSignal()};
      }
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

void OutputFile::Commit(size_t count) {
  if (fd_ < 0) ThrowRunTimeError(EBADF);
  used_ += count < Room() ? count : Room();
  if (used_ == kBlockSize) Flush();
}

void OutputFile::Flush() {
  ReserveFor(used_);
  size_t done = 0;
  while (done < used_) {
    const ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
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
