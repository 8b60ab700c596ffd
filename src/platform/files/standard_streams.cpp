#include "platform/files/standard_streams.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/descriptor.h"

namespace domavex {
namespace {

// The lowest free number is the one closed, as those below it are open.
void PutStandIn(int fd) {
  const int flags = (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_NOCTTY;
  int standIn = ::open("/dev/null", flags);
  // Without /dev/null, the root folder, which takes neither reads nor writes.
  if (standIn < 0) standIn = ::open("/", O_RDONLY | O_DIRECTORY);
  if (standIn >= 0 && standIn != fd) {
    ::dup2(standIn, fd);
    ::close(standIn);
  }
}

// Until the stream takes more: nothing else is to be heard meanwhile.
class UntilReady final : public FileWait {
 public:
  bool Wait(const FileReadiness& readiness) override {
    pollfd ready{readiness.fd, POLLOUT, 0};
    for (;;) {
      if (::poll(&ready, 1, -1) >= 0) return true;
      if (errno != EINTR) return false;
    }
  }
};

Transfer WriteWaiting(int fd, const std::string& text) {
  UntilReady wait;
  return WriteAll(fd, reinterpret_cast<const uint8_t*>(text.data()), text.size(), &wait);
}

}  // namespace

void GuardStandardDescriptors() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) PutStandIn(fd);
  }
}

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

bool StandardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

std::optional<size_t> StandardErrorColumns() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
  return size.ws_col;
}

void WriteStandardError(const std::string& text) { WriteWaiting(STDERR_FILENO, text); }

int WriteStandardOutput(const std::string& text) {
  const int error = WriteWaiting(STDOUT_FILENO, text).error;
  return error == kWaitGaveUp ? EAGAIN : error;
}

}  // namespace domavex
