#include "platform/terminal_signals.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace domavex {
namespace {

// The only mutable globals of the program: a signal handler can reach
// nothing else. They are written before the handlers are installed (or
// are sig_atomic_t) and only read inside the handlers.
volatile sig_atomic_t gEndSignal = 0;
volatile sig_atomic_t gResized = 0;
struct termios gSavedModes;
volatile sig_atomic_t gHaveSavedModes = 0;
int gTerminalFd = -1;  // whose modes were saved; the restore bytes go to standard output
char gRestoreBytes[256];
volatile sig_atomic_t gRestoreLength = 0;

extern "C" void NoteSignal(int signalNumber) {
  if (signalNumber == SIGWINCH) {
    gResized = 1;
  } else if (gEndSignal == 0) {
    gEndSignal = signalNumber;
  }
}

// Async-signal-safe: write() and tcsetattr() only. The handler was reset
// to the default on entry (SA_RESETHAND), so raising again ends the process
// as the signal would have.
extern "C" void RestoreAndDie(int signalNumber) {
  if (gRestoreLength > 0) {
    [[maybe_unused]] const ssize_t ignored =
        write(STDOUT_FILENO, gRestoreBytes, static_cast<size_t>(gRestoreLength));
  }
  if (gHaveSavedModes) tcsetattr(gTerminalFd, TCSANOW, &gSavedModes);
  raise(signalNumber);
}

}  // namespace

void TerminalSignals::Install(int fd) {
  if (installed_) return;
  gTerminalFd = fd;
  gHaveSavedModes = tcgetattr(fd, &gSavedModes) == 0 ? 1 : 0;

  sigset_t noted;
  sigemptyset(&noted);
  for (const int s : kNoted) sigaddset(&noted, s);
  sigprocmask(SIG_BLOCK, &noted, &oldMask_);
  waitMask_ = oldMask_;
  for (const int s : kNoted) sigdelset(&waitMask_, s);

  struct sigaction note {};
  note.sa_handler = NoteSignal;
  sigemptyset(&note.sa_mask);
  for (size_t i = 0; i < kNoted.size(); ++i) sigaction(kNoted[i], &note, &oldNoted_[i]);

  struct sigaction fatal {};
  fatal.sa_handler = RestoreAndDie;
  fatal.sa_flags = SA_RESETHAND;
  sigemptyset(&fatal.sa_mask);
  for (size_t i = 0; i < kFatal.size(); ++i) sigaction(kFatal[i], &fatal, &oldFatal_[i]);
  installed_ = true;
}

void TerminalSignals::SetEmergencyBytes(std::string_view bytes) {
  gRestoreLength = 0;
  const size_t length = std::min(bytes.size(), sizeof gRestoreBytes);
  std::memcpy(gRestoreBytes, bytes.data(), length);
  gRestoreLength = static_cast<sig_atomic_t>(length);
}

void TerminalSignals::Uninstall() {
  if (!installed_) return;
  // Unblocked first, so that a signal still pending lands in the note
  // rather than killing the process halfway through the restore.
  sigprocmask(SIG_SETMASK, &oldMask_, nullptr);
  for (size_t i = 0; i < kFatal.size(); ++i) sigaction(kFatal[i], &oldFatal_[i], nullptr);
  for (size_t i = 0; i < kNoted.size(); ++i) sigaction(kNoted[i], &oldNoted_[i], nullptr);
  gRestoreLength = 0;
  gHaveSavedModes = 0;
  installed_ = false;
}

// A resize stays blocked here and waits for the next key wait.
bool TerminalSignals::WaitReadable(int fd) {
  sigset_t mask;
  sigprocmask(SIG_SETMASK, nullptr, &mask);
  for (const int s : kNoted) {
    if (s != SIGWINCH) sigdelset(&mask, s);
  }
  pollfd readable{fd, POLLIN, 0};
  while (gEndSignal == 0) {
    // Readable, at its end or failing: the read that follows tells which.
    if (ppoll(&readable, 1, nullptr, &mask) > 0 || errno != EINTR) return true;
  }
  return false;
}

int TerminalSignals::EndSignal() { return gEndSignal; }

bool TerminalSignals::TakeResize() {
  if (!gResized) return false;
  gResized = 0;
  return true;
}

}  // namespace domavex
