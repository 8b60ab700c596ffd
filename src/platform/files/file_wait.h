// How an operation on a file that is not ready (a pipe, a terminal, a
// device) waits for it. The file layer knows only the descriptor; whoever
// runs the operation supplies the wait, and with it what else the program
// must hear meanwhile (keys, signals, the terminal).
#pragma once

#include <cstddef>

namespace domavex {

struct FileReadiness {
  int fd = -1;
  bool forWriting = false;
  // How many bytes the operation that waits has moved so far, so that
  // the wait can show them.
  size_t done = 0;
};

class FileWait {
 public:
  virtual ~FileWait() = default;
  // Returns true once the file may be ready, false when the operation is
  // to give up and keep what it has done.
  virtual bool Wait(const FileReadiness& readiness) = 0;
};

}  // namespace domavex
