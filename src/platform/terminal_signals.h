// Signals while the terminal is in the program's hands. SIGTERM, SIGHUP and
// SIGINT only leave a note that the key wait turns into an orderly end;
// SIGWINCH notes a resize. Fatal signals put the terminal back as it was
// (fixed bytes and the saved terminal modes) before their default action.
// The four noted signals are blocked except while waiting in WaitMask, so
// a signal cannot slip in between a check and the wait.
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
  // True once after each resize.
  static bool TakeResize();
  // Waits until fd can be read, hearing the end signals meanwhile: false
  // when one has come. For files that may keep a reader waiting (a pipe).
  static bool WaitReadable(int fd);
  // The signal mask to wait with: the noted signals unblocked.
  const sigset_t& WaitMask() const { return waitMask_; }

 private:
  static constexpr std::array kNoted = {SIGTERM, SIGHUP, SIGINT, SIGWINCH};
  static constexpr std::array kFatal = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,
                                        SIGABRT, SIGQUIT, SIGTRAP, SIGSYS};
  bool installed_ = false;
  sigset_t oldMask_{};
  sigset_t waitMask_{};
  std::array<struct sigaction, kNoted.size()> oldNoted_{};
  std::array<struct sigaction, kFatal.size()> oldFatal_{};
};

}  // namespace domavex
