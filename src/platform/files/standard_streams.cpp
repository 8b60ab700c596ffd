#include "platform/files/standard_streams.h"

#include <fcntl.h>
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

}  // namespace

void GuardStandardDescriptors() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) PutStandIn(fd);
  }
}

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void WriteStandardError(const std::string& text) {
  WriteAll(STDERR_FILENO, reinterpret_cast<const uint8_t*>(text.data()), text.size(), nullptr);
}

int WriteStandardOutput(const std::string& text) {
  return WriteAll(STDOUT_FILENO, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                  nullptr)
      .error;
}

}  // namespace domavex
