// The end signals of a command-line run (SIGTERM, SIGINT, SIGHUP), heard
// without a handler: they are blocked and read from a signal descriptor,
// between blocks and while a read or write waits on a pipe or terminal.
// So a signal never interrupts a half-done step, and the run can remove
// what it created before it ends. A signal that was ignored when the
// program started (nohup, a shell's background job, trap '') stays
// ignored: it is neither blocked nor read.
//
// A file that grows past the size the process may write (ulimit -f) is
// no end either: SIGXFSZ is ignored, so that the write fails with EFBIG
// and only that file fails.
//
// Made before any other thread, so that every thread inherits the blocked
// signals; then usable from all of them at once. Once one thread has read
// the signal, every other one's wait ends too.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/files/file_wait.h"

namespace domavex {

class EndSignals final : public FileWait {
 public:
  EndSignals();  // blocks the signals, ignores SIGXFSZ and opens the descriptors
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
  // Waits for the time given: false when an end signal came first.
  bool Pause(std::chrono::milliseconds time);

 private:
  bool WaitFor(int fd, short events, int timeout);
  uint32_t heard_;  // the end signals not ignored at the start, as 1 << number
  int fd_ = -1;     // the signal descriptor
  int ended_ = -1;  // readable for good once a signal has been read
  std::atomic<int> noted_{0};
  std::atomic<int64_t> lastLook_{0};  // steady clock, nanoseconds
};

}  // namespace domavex
