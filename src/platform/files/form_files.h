// The form's files: the plain and the encrypted file as streams of bytes,
// and the help file read through the same InputFile. Opens for reading may
// be guarded: a failure then leaves its error number in an IoResult instead
// of ending the program. Every other failure throws RunTimeError with the
// number that RunTimeErrorCode gives. Names are code page 437 texts as the
// user typed them and are opened as SystemFileName spells them, relative
// to the current directory; a name the locale's set cannot spell fails as
// the C library's conversions do (EILSEQ). Beneath it is the descriptor core both programs
// share (descriptor.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/files/descriptor.h"
#include "platform/files/file_wait.h"
#include "platform/text/cp437.h"

namespace domavex {

inline constexpr int kReadPastEnd = 100;
inline constexpr int kDiskFull = 101;

// An unguarded file operation failed: the program entry restores the
// terminal, prints "Runtime error N" and exits with N.
struct RunTimeError {
  int code;
};

// The run-time error number for a failed system call's errno.
int RunTimeErrorCode(int errnoValue);

// The error number of the last guarded open; taking it clears it.
class IoResult {
 public:
  void Set(int code) { code_ = code; }
  int Take() {
    const int code = code_;
    code_ = 0;
    return code;
  }

 private:
  int code_ = 0;
};

// A name as the file system holds it: in the locale's character set
// (CharacterSet::OfLocale), so that a Latin-1 user's names are Latin-1
// bytes. Nothing when that set lacks one of its characters.
std::optional<std::string> SystemFileName(const Text& name);
// The code page 437 text that SystemFileName turns into this name; nothing
// when it holds a character that code page 437 lacks, or bytes that are
// not the set's.
std::optional<Text> FileNameFromSystem(std::string_view bytes);

std::optional<FileIdentity> IdentityOf(const Text& name);

// The size of the named file from its directory entry, if there is one.
std::optional<int64_t> FileSizeOf(const Text& name);

class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Guarded: false and the error number in result when it cannot be opened
  // for reading. Refused as well, with an error number of their own: a
  // directory (21), a named pipe or socket (29) and the program's own
  // terminal (16).
  bool OpenGuarded(const Text& name, IoResult& result);
  // The same by a path of the machine (UTF-8), for the program's own files.
  bool OpenPathGuarded(const std::string& path, IoResult& result);
  // Unguarded: throws RunTimeError.
  void Open(const Text& name);

  // Up to count bytes; fewer only at the end of the file, or from a device
  // what it holds so far. While a device holds nothing, Read waits through
  // the wait given to WaitThrough; without one, or when the wait gives up,
  // it returns what it has (0). Throws on error.
  size_t Read(uint8_t* buffer, size_t count);
  // Exactly count bytes, or RunTimeError 100 (read past the end).
  void ReadExact(uint8_t* buffer, size_t count);
  bool AtEnd();
  // For a regular file: the offset the next Read starts at; nothing for a
  // device or when it cannot be looked up.
  std::optional<int64_t> Place() const;
  // For a regular file: up to count bytes from the offset at, which Read's
  // place does not follow; fewer only at the end. From several threads at
  // once. Throws RunTimeError.
  size_t ReadAt(uint8_t* buffer, size_t count, int64_t at) const;
  // Moves Read's place on past count bytes that ReadAt gave from there.
  void MovePast(int64_t count);
  void Close();
  bool IsOpen() const { return fd_.IsOpen(); }
  std::optional<FileIdentity> Identity() const;
  // The size of the open file now, if it can be looked up.
  std::optional<int64_t> Size() const;
  // The permission bits a target made from this file may have (see
  // SourcePermissions); kOwnerOnlyBits when they cannot be looked up.
  uint32_t Permissions() const;
  // The wait for a file that is not ready; nullptr: none.
  void WaitThrough(FileWait* wait) { wait_ = wait; }

 private:
  Descriptor fd_;
  bool mayWait_ = false;  // not a regular file: a read can wait for a writer
  FileWait* wait_ = nullptr;
};

// Created or cut to 0 bytes. permissions are what the source passes on
// (see SourcePermissions): a new file is created with their read and write
// bits (less the umask); an existing regular file keeps its owner and mode,
// less every permission bit that permissions lacks, and is narrowed so
// before it is cut. Writes are buffered in blocks; Flush and
// Close write everything buffered; whole blocks given to Write while
// nothing is buffered go out from where they are. A write that cannot be
// completed throws
// RunTimeError 101 (disk full) or the system's number.
// The program's own terminal is refused (16) before anything is written
// to it.
//
// A target that may keep the writer waiting (a pipe, a device) is written
// at every Commit, through the wait given to WaitThrough, which is told
// (FileReadiness::done) how many of the committed bytes the target has
// taken so far; when the wait gives up, or the program ends from inside
// it, what the target has not taken is dropped. Without a wait, such a
// target that is not ready fails with 11.
//
// Blocks are kBlockSize. A regular file gets its disk space reserved
// kReserveStep ahead of the writes; what is left unused past the end is
// given back at Close.
class OutputFile {
 public:
  static constexpr int64_t kReserveStep = int64_t{8} << 20;

  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // closes without throwing; bytes still buffered are written if possible

  void Create(const Text& name, uint32_t permissions);
  void Write(const uint8_t* bytes, size_t count);
  // Where the block buffer's free part begins, Room bytes long, to be
  // filled in place (no copy); Commit takes count bytes of it and writes
  // the block once it is full, so whole blocks go out at offsets that are
  // multiples of kBlockSize.
  uint8_t* FirstFreeByte() { return block_.data() + used_; }
  size_t Room() const { return fd_.IsOpen() ? kBlockSize - used_ : 0; }
  // Gives the number of these bytes that the target has taken: all of
  // them, unless a waiting target's wait gave up.
  size_t Commit(size_t count);
  void Flush();
  // A regular file that has lost its last name in the meantime fails with
  // 2 (no such file): its bytes are gone with it.
  void Close();
  bool IsOpen() const { return fd_.IsOpen(); }
  // A pipe or a device, which may keep the writer waiting.
  bool MayWait() const { return mayWait_; }
  void WaitThrough(FileWait* wait) { wait_ = wait; }

 private:
  void FailIfNameless() const;
  void WriteWholeBlocks(const uint8_t* bytes, size_t count);
  void WriteBlock(size_t committed);
  void Wrote(const Transfer& write);

  Descriptor fd_;
  AlignedBlock block_;
  size_t used_ = 0;
  int64_t written_ = 0;
  SpaceReservation reservation_;
  bool mayWait_ = false;
  FileWait* wait_ = nullptr;
};

}  // namespace domavex
