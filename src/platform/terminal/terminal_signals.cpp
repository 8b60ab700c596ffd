#include "platform/terminal/terminal_signals.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace domavex {
namespace {

// The only mutable globals of the program: a signal handler can reach
// nothing else. They are written before the handlers are installed (or
// are sig_atomic_t) and only read inside the handlers.
volatile sig_atomic_t gEndSignal = 0;
volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gStopRequested = 0;
volatile sig_atomic_t gContinued = 0;
struct termios gSavedModes;
volatile sig_atomic_t gHaveSavedModes = 0;
int gTerminalFd = -1;  // whose modes were saved; the restore bytes go to standard output
char gRestoreBytes[256];
volatile sig_atomic_t gRestoreLength = 0;

extern "C" void NoteSignal(int signalNumber) {
  switch (signalNumber) {
    case SIGWINCH:
      gResized = 1;
      break;
    case SIGTSTP:
      gStopRequested = 1;
      break;
    case SIGCONT:
      gContinued = 1;
      break;
    default:
      if (gEndSignal == 0) gEndSignal = signalNumber;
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

bool Take(volatile sig_atomic_t& flag) {
  if (!flag) return false;
  flag = 0;
  return true;
}

// Every signal the system has, the real-time ones included.
constexpr int kFirstSignal = 1;
int LastSignal() { return std::min(SIGRTMAX, NSIG - 1); }

}  // namespace

// Only the signals listed here keep their default; the list of those that
// end the process is the rest, so a signal the system adds is not missed.
TerminalSignals::Handling TerminalSignals::HandlingOf(int signalNumber) {
  switch (signalNumber) {
    case SIGKILL:
    case SIGSTOP:  // cannot be caught
    case SIGCHLD:
    case SIGURG:  // ignored by default
    case SIGTTIN:
    case SIGTTOU:  // the shell's job control: a stop, continued with SIGCONT
      return Handling::Default;
    case SIGPIPE:
    case SIGXFSZ:  // the write then fails with its error number
      return Handling::Ignore;
    case SIGSEGV:
    case SIGBUS:
    case SIGFPE:
    case SIGILL:
    case SIGTRAP:
    case SIGSYS:
    case SIGABRT:
    case SIGQUIT:  // faults, or a request for a core dump: no orderly end
      return Handling::Restore;
    default:  // SIGWINCH, SIGTSTP, SIGCONT, and every signal that ends the process
      return Handling::Note;
  }
}

void TerminalSignals::Install(int fd) {
  if (installed_) return;
  gTerminalFd = fd;
  gHaveSavedModes = tcgetattr(fd, &gSavedModes) == 0 ? 1 : 0;

  sigemptyset(&noted_);
  for (int s = kFirstSignal; s <= LastSignal(); ++s) {
    if (HandlingOf(s) == Handling::Note) sigaddset(&noted_, s);
  }
  sigprocmask(SIG_BLOCK, &noted_, &oldMask_);
  waitMask_ = oldMask_;
  for (int s = kFirstSignal; s <= LastSignal(); ++s) {
    if (sigismember(&noted_, s) == 1) sigdelset(&waitMask_, s);
  }

  for (int s = kFirstSignal; s <= LastSignal(); ++s) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    switch (HandlingOf(s)) {
      case Handling::Default:
        continue;
      case Handling::Ignore:
        action.sa_handler = SIG_IGN;
        break;
      case Handling::Note:
        action.sa_handler = NoteSignal;
        break;
      case Handling::Restore:
        action.sa_handler = RestoreAndDie;
        action.sa_flags = SA_RESETHAND;
        break;
    }
    // The C library keeps a few real-time signals for itself and refuses them.
    const auto i = static_cast<size_t>(s);
    changed_[i] = sigaction(s, &action, &oldActions_[i]) == 0;
  }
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
  for (size_t i = 0; i < changed_.size(); ++i) {
    if (changed_[i]) sigaction(static_cast<int>(i), &oldActions_[i], nullptr);
    changed_[i] = false;
  }
  gRestoreLength = 0;
  gHaveSavedModes = 0;
  installed_ = false;
}

// SIGTSTP is blocked and noted here; its default action stops the process
// once it is delivered, and the process goes on right there when continued.
void TerminalSignals::StopProcess() const {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  struct sigaction noting {};
  sigaction(SIGTSTP, &standard, &noting);
  // SIGCONT is let in with it, so that its note is there when the process
  // goes on.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigaddset(&stop, SIGCONT);
  raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  sigaction(SIGTSTP, &noting, nullptr);
}

int TerminalSignals::EndSignal() { return gEndSignal; }
bool TerminalSignals::TakeResize() { return Take(gResized); }
bool TerminalSignals::TakeStopRequest() { return Take(gStopRequested); }
bool TerminalSignals::TakeContinued() { return Take(gContinued); }

}  // namespace domavex
