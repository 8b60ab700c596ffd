#include "platform/files/end_signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace domavex {
namespace {

constexpr int64_t kLookEvery = 5'000'000;  // nanoseconds

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The end signals whose action is still the default: one the caller
// ignored is left as it is, and is discarded when it comes.
uint32_t HeardSignals() {
  uint32_t heard = 0;
  for (const int signal : kEndSignals) {
    struct sigaction action {};
    if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
    heard |= uint32_t{1} << signal;
  }
  return heard;
}

sigset_t SetOf(uint32_t signals) {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kEndSignals) {
    if ((signals & (uint32_t{1} << signal)) != 0) sigaddset(&set, signal);
  }
  return set;
}

}  // namespace

EndSignals::EndSignals() : heard_(HeardSignals()) {
  const sigset_t set = SetOf(heard_);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

EndSignals::~EndSignals() {
  if (fd_ >= 0) ::close(fd_);
}

// A signal that came before is still pending, and ends the program here.
EndSignals::Deliverable::Deliverable(const EndSignals& signals) : signals_(signals) {
  const sigset_t set = SetOf(signals_.heard_);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

EndSignals::Deliverable::~Deliverable() {
  const sigset_t set = SetOf(signals_.heard_);
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

int EndSignals::Noted() {
  const int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
  if (noted_ != 0 || now - lastLook_ < kLookEvery) return noted_;
  lastLook_ = now;
  return NotedNow();
}

int EndSignals::NotedNow() {
  if (noted_ != 0 || fd_ < 0) return noted_;
  signalfd_siginfo info{};
  if (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    noted_ = static_cast<int>(info.ssi_signo);
  }
  return noted_;
}

bool EndSignals::WaitFor(int fd, short events) {
  for (;;) {
    if (NotedNow() != 0) return false;
    pollfd fds[2] = {{fd, events, 0}, {fd_, POLLIN, 0}};
    const int ready = ::poll(fds, fd_ >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno != EINTR) return true;  // the read or write reports the fault
    if (fds[0].revents != 0) return NotedNow() == 0;
  }
}

bool EndSignals::Wait(const FileReadiness& readiness) {
  return WaitFor(readiness.fd, readiness.forWriting ? POLLOUT : POLLIN);
}

}  // namespace domavex
