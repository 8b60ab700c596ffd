#include "platform/files/file_kinds.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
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

// The links of the system's descriptors lie in the process file system.
bool InProcessFileSystem(int folder, const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string above = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = ::openat(folder, above.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  struct statfs system {};
  const bool proc = ::fstatfs(fd, &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
  ::close(fd);
  return proc;
}

// As the kernel follows them, at most this many in a row.
constexpr int kLinksFollowed = 40;

}  // namespace

bool LinkLeadsToDescriptor(int folder, const std::string& name) {
  std::string path = name;
  for (int hop = 0; hop < kLinksFollowed; ++hop) {
    const auto text = LinkAt(folder, path);
    if (!text || text->empty()) return false;
    if (InProcessFileSystem(folder, path)) return true;
    if (text->starts_with('/')) {
      folder = AT_FDCWD;
      path = *text;
    } else {
      // Relative to the folder the link lies in.
      const size_t slash = path.find_last_of('/');
      path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + *text;
    }
  }
  return false;
}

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
