#include "platform/files/form_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files/file_kinds.h"
#include "platform/files/file_permissions.h"
#include "platform/text/character_set.h"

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

std::optional<std::string> SystemFileName(const Text& name) {
  return CharacterSet::OfLocale().Encode(name);
}

std::optional<Text> FileNameFromSystem(std::string_view bytes) {
  return CharacterSet::OfLocale().Decode(bytes);
}

std::optional<FileIdentity> IdentityOf(const Text& name) {
  const auto path = SystemFileName(name);
  const auto status = path ? StatusOfPath(*path) : std::nullopt;
  if (!status) return std::nullopt;
  return status->identity;
}

std::optional<int64_t> FileSizeOf(const Text& name) {
  const auto path = SystemFileName(name);
  const auto status = path ? StatusOfPath(*path) : std::nullopt;
  if (!status) return std::nullopt;
  return status->size;
}

namespace {

[[noreturn]] void ThrowRunTimeError(int errnoValue) {
  throw RunTimeError{RunTimeErrorCode(errnoValue)};
}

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
  const int failure = SetBlocking(fd, true);
  if (failure == 0) return fd;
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
// the open creates already has no more than its source's read and write
// bits, and narrowing then changes nothing. Gives the descriptor or -errno.
int OpenTarget(const std::string& path, uint32_t permissions) {
  const int fd = Blocking(OpenNow(path, O_WRONLY | O_CREAT, NewFileBits(permissions)));
  if (fd < 0) return fd;
  const auto status = StatusOf(fd);
  int failure = status ? 0 : errno;
  if (failure == 0 && status->IsRegular()) {
    const uint32_t narrowed = NarrowedMode(status->mode, permissions);
    if (narrowed != status->mode && ::fchmod(fd, static_cast<mode_t>(narrowed)) != 0)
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
  if (const int failure = SetBlocking(fd, false)) {
    ::close(fd);
    ThrowRunTimeError(failure);
  }
  return true;
}

// The wait of a block whose last bytes come from the Commit under way:
// it is told how many of those the target has taken so far, rather than
// how much of the block, which may begin with bytes from Write. It keeps
// how much of the block was written when it last waited, for a wait that
// ends the program.
class CommitWait final : public FileWait {
 public:
  CommitWait(FileWait& wait, size_t committedFrom, size_t committed)
      : wait_(wait), committedFrom_(committedFrom), committed_(committed) {}

  bool Wait(const FileReadiness& readiness) override {
    written_ = readiness.done;
    const size_t past = readiness.done > committedFrom_ ? readiness.done - committedFrom_ : 0;
    return wait_.Wait({readiness.fd, readiness.forWriting, std::min(past, committed_)});
  }
  size_t Written() const { return written_; }

 private:
  FileWait& wait_;
  size_t committedFrom_;
  size_t committed_;
  size_t written_ = 0;
};

}  // namespace

InputFile::~InputFile() = default;

bool InputFile::OpenPathGuarded(const std::string& path, IoResult& result) {
  Close();
  const int fd = OpenForReading(path);
  if (fd < 0) {
    result.Set(-fd);
    return false;
  }
  fd_ = Descriptor::Owned(fd);
  mayWait_ = MayWait(fd);
  result.Set(0);
  return true;
}

bool InputFile::OpenGuarded(const Text& name, IoResult& result) {
  const auto path = SystemFileName(name);
  if (!path) {
    Close();
    result.Set(EILSEQ);
    return false;
  }
  return OpenPathGuarded(*path, result);
}

void InputFile::Open(const Text& name) {
  Close();
  const auto path = SystemFileName(name);
  const int fd = path ? OpenForReading(*path) : -EILSEQ;
  if (fd < 0) ThrowRunTimeError(-fd);
  fd_ = Descriptor::Owned(fd);
  mayWait_ = MayWait(fd);
}

size_t InputFile::Read(uint8_t* buffer, size_t count) {
  if (!fd_.IsOpen()) ThrowRunTimeError(EBADF);
  size_t done = 0;
  while (done < count) {
    const Transfer read = ReadSome(fd_.Get(), buffer + done, count - done);
    if (read.error == EAGAIN && mayWait_) {
      // What a device holds so far, so that the run can go on with it.
      if (done > 0 || wait_ == nullptr || !wait_->Wait({fd_.Get(), false})) break;
      continue;
    }
    if (read.error != 0) ThrowRunTimeError(read.error);
    if (read.bytes == 0) break;
    done += read.bytes;
  }
  return done;
}

void InputFile::ReadExact(uint8_t* buffer, size_t count) {
  if (Read(buffer, count) != count) throw RunTimeError{kReadPastEnd};
}

bool InputFile::AtEnd() {
  if (!fd_.IsOpen()) ThrowRunTimeError(EBADF);
  const auto status = StatusOf(fd_.Get());
  if (!status) ThrowRunTimeError(errno);
  const off_t position = ::lseek(fd_.Get(), 0, SEEK_CUR);
  if (position < 0) ThrowRunTimeError(errno);
  return position >= status->size;
}

std::optional<int64_t> InputFile::Place() const {
  if (!fd_.IsOpen() || mayWait_) return std::nullopt;
  const off_t place = ::lseek(fd_.Get(), 0, SEEK_CUR);
  if (place < 0) return std::nullopt;
  return static_cast<int64_t>(place);
}

size_t InputFile::ReadAt(uint8_t* buffer, size_t count, int64_t at) const {
  if (!fd_.IsOpen()) ThrowRunTimeError(EBADF);
  size_t done = 0;
  while (done < count) {
    const Transfer read =
        ReadSomeAt(fd_.Get(), buffer + done, count - done, at + static_cast<int64_t>(done));
    if (read.error != 0) ThrowRunTimeError(read.error);
    if (read.bytes == 0) break;
    done += read.bytes;
  }
  return done;
}

void InputFile::MovePast(int64_t count) {
  if (::lseek(fd_.Get(), static_cast<off_t>(count), SEEK_CUR) < 0) ThrowRunTimeError(errno);
}

void InputFile::Close() { fd_.Close(); }

std::optional<FileIdentity> InputFile::Identity() const {
  const auto status = fd_.IsOpen() ? StatusOf(fd_.Get()) : std::nullopt;
  if (!status) return std::nullopt;
  return status->identity;
}

std::optional<int64_t> InputFile::Size() const {
  const auto status = fd_.IsOpen() ? StatusOf(fd_.Get()) : std::nullopt;
  if (!status) return std::nullopt;
  return status->size;
}

uint32_t InputFile::Permissions() const {
  const auto status = fd_.IsOpen() ? StatusOf(fd_.Get()) : std::nullopt;
  if (!status) return kOwnerOnlyBits;
  return SourcePermissions(status->mode, status->IsRegular());
}

OutputFile::~OutputFile() {
  if (!fd_.IsOpen()) return;
  try {
    Flush();
  } catch (const RunTimeError&) {
    // The program is already ending through another error.
  }
  reservation_.GiveBack(written_);
}

void OutputFile::Create(const Text& name, uint32_t permissions) {
  if (fd_.IsOpen()) Close();
  const auto path = SystemFileName(name);
  const int fd = path ? OpenTarget(*path, permissions) : -EILSEQ;
  if (fd < 0) ThrowRunTimeError(-fd);
  mayWait_ = AdmitTarget(fd);
  if (!block_.Allocate()) {
    ::close(fd);
    ThrowRunTimeError(ENOMEM);
  }
  fd_ = Descriptor::Owned(fd);
  used_ = 0;
  written_ = 0;
  const auto status = StatusOf(fd);
  reservation_.Start(fd, status && status->IsRegular());
}

// Only a regular file holds its bytes itself; a removed pipe or device
// node has passed them on.
void OutputFile::FailIfNameless() const {
  const auto status = StatusOf(fd_.Get());
  if (!status) ThrowRunTimeError(errno);
  if (status->IsRegular() && status->links == 0) ThrowRunTimeError(ENOENT);
}

void OutputFile::Write(const uint8_t* bytes, size_t count) {
  if (!fd_.IsOpen()) ThrowRunTimeError(EBADF);
  if (used_ == 0 && !mayWait_ && count >= kBlockSize) {
    const size_t whole = count / kBlockSize * kBlockSize;
    WriteWholeBlocks(bytes, whole);
    bytes += whole;
    count -= whole;
  }
  while (count > 0) {
    const size_t room = kBlockSize - used_;
    const size_t take = count < room ? count : room;
    std::memcpy(block_.data() + used_, bytes, take);
    used_ += take;
    bytes += take;
    count -= take;
    if (used_ == kBlockSize) Flush();
  }
}

// Straight from the caller's bytes, at an offset that is a multiple of
// the block size: the copy into the block would be one more pass over them.
void OutputFile::WriteWholeBlocks(const uint8_t* bytes, size_t count) {
  reservation_.Cover(written_, written_ + static_cast<int64_t>(count), kReserveStep);
  const Transfer write = WriteAll(fd_.Get(), bytes, count, nullptr);
  written_ += static_cast<int64_t>(write.bytes);
  if (write.error != 0) ThrowRunTimeError(write.error);
}

size_t OutputFile::Commit(size_t count) {
  if (!fd_.IsOpen()) ThrowRunTimeError(EBADF);
  const size_t taken = std::min(count, Room());
  used_ += taken;
  if (used_ < kBlockSize && !mayWait_) return taken;
  const int64_t before = written_ + static_cast<int64_t>(used_ - taken);
  WriteBlock(taken);
  return static_cast<size_t>(
      std::clamp<int64_t>(written_ - before, 0, static_cast<int64_t>(taken)));
}

void OutputFile::Flush() { WriteBlock(0); }

// What could not be written is lost with an error, and dropped when the
// wait of a target that keeps the writer waiting gives up. The last
// committed bytes of the block are those of the Commit under way.
void OutputFile::WriteBlock(size_t committed) {
  reservation_.Cover(written_, written_ + static_cast<int64_t>(used_), kReserveStep);
  if (!mayWait_ || wait_ == nullptr)
    return Wrote(WriteAll(fd_.Get(), block_.data(), used_, nullptr));
  CommitWait wait(*wait_, used_ - committed, committed);
  Transfer write;
  try {
    write = WriteAll(fd_.Get(), block_.data(), used_, &wait);
  } catch (...) {
    // The program ends from inside the wait: what the target has not
    // taken is dropped, as when the wait gives up, and is not written
    // again by a later Flush.
    written_ += static_cast<int64_t>(wait.Written());
    used_ = 0;
    throw;
  }
  Wrote(write);
}

void OutputFile::Wrote(const Transfer& write) {
  written_ += static_cast<int64_t>(write.bytes);
  used_ = 0;
  if (write.error != 0 && write.error != kWaitGaveUp) ThrowRunTimeError(write.error);
}

void OutputFile::Close() {
  if (!fd_.IsOpen()) return;
  try {
    Flush();
    FailIfNameless();
  } catch (...) {
    reservation_.GiveBack(written_);
    fd_.Close();
    throw;
  }
  reservation_.GiveBack(written_);
  if (const int failure = fd_.Close()) ThrowRunTimeError(failure);
}

}  // namespace domavex
