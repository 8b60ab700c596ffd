#include "platform/files/file_kinds.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>

namespace domavex {
namespace {

bool IsStream(const struct stat& st) { return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode); }

// The device of the terminal behind fd. /dev/tty is a device of its own;
// the terminal's real device comes from TIOCGDEV.
std::optional<uint64_t> TerminalDevice(int fd) {
  if (::isatty(fd) != 1) return std::nullopt;
  unsigned int device = 0;
  if (::ioctl(fd, TIOCGDEV, &device) == 0) return device;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_rdev);
}

}  // namespace

int StreamRefusal(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && IsStream(st) ? ESPIPE : 0;
}

int SourceRefusal(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  // Made a stream between the look at the name and the open.
  if (IsStream(st)) return ESPIPE;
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

bool MayWait(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode);
}

}  // namespace domavex
