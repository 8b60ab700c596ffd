// The end signals of a command-line run (SIGTERM, SIGINT, SIGHUP), heard
// without a handler: they are blocked and read from a signal descriptor,
// between blocks and while a read or write waits on a pipe or terminal.
// So a signal never interrupts a half-done step, and the run can remove
// what it created before it ends. A signal that was ignored when the
// program started (nohup, a shell's background job, trap '') stays
// ignored: it is neither blocked nor read.
#pragma once

#include <cstdint>

#include "platform/files/file_wait.h"

namespace domavex {

class EndSignals final : public FileWait {
 public:
  EndSignals();  // blocks the signals and opens the descriptor
  ~EndSignals() override;
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  // The end signal that has come, or 0; once one has come, it stays. Looks
  // at most every few milliseconds, so that a run of many small files pays
  // nothing for it; NotedNow always looks.
  int Noted();
  int NotedNow();
  // Waits until the file can be read or written: false when an end signal
  // came first.
  bool Wait(const FileReadiness& readiness) override;

  // For a call that may wait with nothing to poll (opening a named pipe
  // that nobody reads yet): while one lives, the end signals act as they
  // did at the start, and one that comes ends the program at once. Only
  // for a step that has created nothing yet.
  class Deliverable {
   public:
    explicit Deliverable(const EndSignals& signals);
    ~Deliverable();
    Deliverable(const Deliverable&) = delete;
    Deliverable& operator=(const Deliverable&) = delete;

   private:
    const EndSignals& signals_;
  };

 private:
  bool WaitFor(int fd, short events);
  uint32_t heard_;  // the end signals not ignored at the start, as 1 << number
  int fd_ = -1;
  int noted_ = 0;
  int64_t lastLook_ = 0;  // steady clock, nanoseconds
};

}  // namespace domavex
