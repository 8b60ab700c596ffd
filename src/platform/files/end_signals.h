// The end signals of a command-line run (SIGTERM, SIGINT, SIGHUP), heard
// without a handler: they are blocked and read from a signal descriptor,
// between blocks and while a read or write waits on a pipe or terminal.
// So a signal never interrupts a half-done step, and the run can remove
// what it created before it ends.
#pragma once

#include <cstdint>

namespace domavex {

class EndSignals {
 public:
  EndSignals();  // blocks the signals and opens the descriptor
  ~EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  // The end signal that has come, or 0; once one has come, it stays. Looks
  // at most every few milliseconds, so that a run of many small files pays
  // nothing for it; NotedNow always looks.
  int Noted();
  int NotedNow();
  // Waits until fd can be read (or written): false when an end signal came first.
  bool WaitReadable(int fd);
  bool WaitWritable(int fd);

 private:
  bool WaitFor(int fd, short events);
  int fd_ = -1;
  int noted_ = 0;
  int64_t lastLook_ = 0;  // steady clock, nanoseconds
};

}  // namespace domavex
