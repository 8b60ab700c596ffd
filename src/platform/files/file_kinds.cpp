#include "platform/files/file_kinds.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>

#include "platform/files/descriptor.h"

namespace domavex {
namespace {

// The device of the terminal behind fd. /dev/tty is a device of its own;
// the terminal's real device comes from TIOCGDEV.
std::optional<uint64_t> TerminalDevice(int fd) {
  if (::isatty(fd) != 1) return std::nullopt;
  unsigned int device = 0;
  if (::ioctl(fd, TIOCGDEV, &device) == 0) return device;
  const auto status = StatusOf(fd);
  if (!status) return std::nullopt;
  return status->deviceNumber;
}

}  // namespace

int StreamRefusal(const std::string& path) {
  const auto status = StatusOfPath(path);
  return status && status->IsStream() ? ESPIPE : 0;
}

int SourceRefusal(int fd) {
  const auto status = StatusOf(fd);
  if (!status) return errno;
  if (status->IsDirectory()) return EISDIR;
  // Made a stream between the look at the name and the open.
  if (status->IsStream()) return ESPIPE;
  // Its bytes are the user's keys: the run would read them as data, and no
  // key would be left to stop it.
  if (IsProgramTerminal(fd)) return EBUSY;
  return 0;
}

bool IsProgramTerminal(int fd) {
  const auto device = TerminalDevice(fd);
  return device &&
         (device == TerminalDevice(STDIN_FILENO) || device == TerminalDevice(STDOUT_FILENO));
}

}  // namespace domavex
