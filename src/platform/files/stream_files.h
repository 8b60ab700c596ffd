// Files as a command-line tool streams them: a source read in blocks, a
// target written in blocks, and a new target written under a temporary
// name in its own folder and renamed into place only when it is complete.
// Failures throw FileError with the system's error number; an end signal
// heard while a pipe or terminal keeps a read or write waiting throws
// EndRequested. Paths are the machine's own (UTF-8), as given. Beneath
// it is the descriptor core both programs share (descriptor.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/files/descriptor.h"
#include "platform/files/end_signals.h"

namespace domavex {

struct FileError {
  int errnoValue;
};
struct EndRequested {
  int signal;
};

// The system's text for an error number.
std::string ErrorText(int errnoValue);

// Whether standard error is a terminal, for a progress display.
bool StandardErrorIsTerminal();
// Writes the bytes to standard error at once, as far as it takes them.
void WriteStandardError(const std::string& text);

class StreamSource {
 public:
  StreamSource() = default;
  StreamSource(const StreamSource&) = delete;
  StreamSource& operator=(const StreamSource&) = delete;
  ~StreamSource();

  void Open(const std::string& path);  // a directory is refused with EISDIR
  void UseStandardInput();
  // As the source was when it was opened.
  const FileStatus& Status() const { return status_; }
  // Up to count bytes; fewer only at the end of the source.
  size_t Read(uint8_t* buffer, size_t count, EndSignals& signals);

 private:
  FileStatus status_;
  Descriptor fd_;
  bool mayWait_ = false;
};

class StreamTarget {
 public:
  StreamTarget() = default;
  StreamTarget(const StreamTarget&) = delete;
  StreamTarget& operator=(const StreamTarget&) = delete;
  ~StreamTarget();  // a temporary file not yet put in place is removed

  void UseStandardOutput();
  FileStatus Status() const;
  // An existing file that is no regular file (a device, a pipe): written
  // where it is, as renaming onto it would replace the node itself.
  void OpenInPlace(const std::string& path);
  // A new file in folder, without a name or under a temporary one, created
  // with mode (less the umask).
  void CreateTemporary(const std::string& folder, uint32_t mode);
  // For a new file that is to replace replaced: its owner and group where
  // the system allows (a user cannot give a file away), then exactly mode.
  void TakeOverFrom(const FileStatus& replaced, uint32_t mode);
  // Reserves disk space for size bytes ahead, where the file system can.
  void Reserve(int64_t size);
  void Write(const uint8_t* bytes, size_t count, EndSignals& signals);
  // Closes the file; a new one gets the name path, replacing an existing
  // file only when replace is set (EEXIST otherwise).
  void Finish(const std::string& path, bool replace);

 private:
  void Discard();
  void CreateNamed(const std::string& folder, uint32_t mode);
  int LinkUnnamed(const std::string& path);
  Descriptor fd_;
  bool mayWait_ = false;
  bool unnamed_ = false;  // a file without a name yet (O_TMPFILE)
  std::string folder_;
  std::string temporary_;
};

}  // namespace domavex
