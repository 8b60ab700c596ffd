/*
 * Builds names for temporary files, reads them back and removes the files. NewTemporaryName writes
 * the process number into the name, ParseTemporaryName recovers it, and MakerGone asks the system
 * whether that process still exists. The name alone carries this state, so the builder and the
 * parser must keep to the same layout.
 */
#include "platform/files/temporary_names.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <limits>

namespace domavex {
namespace {

constexpr std::string_view kStart = ".zul-";
constexpr std::string_view kSetAsideEnd = ".src.tmp";
constexpr std::string_view kEnd = ".tmp";

bool IsDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::string NewTemporaryName(TemporaryKind kind, int attempt) {
  static const pid_t process = ::getpid();
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  return std::string(kStart) + std::to_string(process) + "-" + std::to_string(now) + "-" +
         std::to_string(attempt) +
         std::string(kind == TemporaryKind::SetAside ? kSetAsideEnd : kEnd);
}

std::optional<TemporaryName> ParseTemporaryName(std::string_view name) {
  if (!name.starts_with(kStart) || !name.ends_with(kEnd)) return std::nullopt;
  // A set-aside name passes the kEnd test too, so the longer ending decides the kind and how much
  // is cut off.
  const bool setAside = name.ends_with(kSetAsideEnd);
  const size_t end = setAside ? kSetAsideEnd.size() : kEnd.size();
  if (name.size() < kStart.size() + end) return std::nullopt;
  std::string_view numbers = name.substr(kStart.size(), name.size() - kStart.size() - end);
  const size_t firstDash = numbers.find('-');
  const std::string_view process = numbers.substr(0, firstDash);
  // With "12-345-0" the rounds check "12", "345" and "0". The last round takes all that remains,
  // so "1-2-3-4" fails on "3-4".
  for (int part = 0; part < 3; ++part) {
    const size_t dash = part < 2 ? numbers.find('-') : numbers.size();
    if (dash == std::string_view::npos || !IsDigits(numbers.substr(0, dash))) return std::nullopt;
    numbers.remove_prefix(std::min(dash + 1, numbers.size()));
  }
  TemporaryName parsed{setAside ? TemporaryKind::SetAside : TemporaryKind::Target, -1};
  // A number too large for a process stays -1: no process of it is known.
  std::from_chars(process.data(), process.data() + process.size(), parsed.process);
  return parsed;
}

bool MakerGone(const TemporaryName& name) {
  // kill takes zero and negative numbers as process groups, and a number beyond pid_t would change
  // in the cast below.
  if (name.process <= 0 || name.process > std::numeric_limits<pid_t>::max()) return false;
  const auto process = static_cast<pid_t>(name.process);
  if (process == ::getpid()) return false;
  // Signal 0 only asks whether the process is there; one of another user
  // (EPERM) is there too.
  return ::kill(process, 0) != 0 && errno == ESRCH;
}

int RemoveTemporary(int folder, const std::string& name) {
  if (::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT) return 0;
  return errno;
}

}  // namespace domavex
