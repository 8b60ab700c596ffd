#include "platform/files/end_signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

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
  ::signal(SIGXFSZ, SIG_IGN);
  const sigset_t set = SetOf(heard_);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  ended_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

EndSignals::~EndSignals() {
  if (fd_ >= 0) ::close(fd_);
  if (ended_ >= 0) ::close(ended_);
}

int EndSignals::Noted() {
  const int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
  const int noted = noted_.load(std::memory_order_acquire);
  if (noted != 0 || now - lastLook_.load(std::memory_order_relaxed) < kLookEvery) return noted;
  lastLook_.store(now, std::memory_order_relaxed);
  return NotedNow();
}

// The signal is read once, by whichever thread looks first; the event
// descriptor then wakes every other thread's wait.
int EndSignals::NotedNow() {
  const int noted = noted_.load(std::memory_order_acquire);
  if (noted != 0 || fd_ < 0) return noted;
  signalfd_siginfo info{};
  if (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    int none = 0;
    noted_.compare_exchange_strong(none, static_cast<int>(info.ssi_signo));
    if (ended_ >= 0) {
      const uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = ::write(ended_, &one, sizeof one);
    }
  }
  return noted_.load(std::memory_order_acquire);
}

// fd < 0 waits for the time alone.
bool EndSignals::WaitFor(int fd, short events, int timeout) {
  for (;;) {
    if (NotedNow() != 0) return false;
    pollfd fds[3] = {{fd_, POLLIN, 0}, {ended_, POLLIN, 0}, {fd, events, 0}};
    const int ready = ::poll(fds, 3, timeout);
    if (ready < 0 && errno != EINTR) return true;  // the read or write reports the fault
    if (fds[1].revents != 0) return false;
    if (fds[0].revents != 0 && NotedNow() != 0) return false;
    if (fds[2].revents != 0 || ready == 0) return NotedNow() == 0;
  }
}

bool EndSignals::Wait(const FileReadiness& readiness) {
  return WaitFor(readiness.fd, readiness.forWriting ? POLLOUT : POLLIN, -1);
}

bool EndSignals::Pause(std::chrono::milliseconds time) {
  return WaitFor(-1, 0, static_cast<int>(time.count()));
}

}  // namespace domavex
