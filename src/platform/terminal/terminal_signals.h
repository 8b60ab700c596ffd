// Signals while the terminal is in the program's hands. Every signal whose
// default action would end the process is taken: the faults (SIGSEGV,
// SIGABRT, SIGQUIT and their kind) put the terminal back as it was (fixed
// bytes and the saved terminal modes) before their default action; all
// others only leave a note that the waits turn into an orderly end with
// 128 + signal. SIGPIPE and SIGXFSZ are ignored, so that the failed write
// reports itself. SIGWINCH, SIGTSTP and SIGCONT note a resize, a request
// to stop and the return from a stop. The noted signals are blocked except
// while waiting in WaitMask, so a signal cannot slip in between a check
// and the wait.
#pragma once

#include <signal.h>

#include <array>
#include <string_view>

namespace domavex {

class TerminalSignals {
 public:
  // Saves the terminal modes of fd for the emergency restore and installs
  // the handlers. Call before curses starts, so that it keeps its own away.
  void Install(int fd);
  // The bytes that undo the terminal's output modes, for the emergency restore.
  static void SetEmergencyBytes(std::string_view bytes);
  // Puts back the previous handlers and signal mask.
  void Uninstall();

  // The signal that asked the program to end, or 0.
  static int EndSignal();
  // Each true once after its signal.
  static bool TakeResize();
  static bool TakeStopRequest();
  static bool TakeContinued();
  // Stops the process as SIGTSTP would have, until it is continued.
  void StopProcess() const;
  // The signal mask to wait with: the noted signals unblocked.
  const sigset_t& WaitMask() const { return waitMask_; }

 private:
  enum class Handling { Default, Ignore, Note, Restore };
  static Handling HandlingOf(int signalNumber);

  bool installed_ = false;
  sigset_t oldMask_{};
  sigset_t waitMask_{};
  sigset_t noted_{};
  std::array<struct sigaction, NSIG> oldActions_{};
  std::array<bool, NSIG> changed_{};
};

}  // namespace domavex
