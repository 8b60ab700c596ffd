// How a new target takes its name: under a temporary name no other
// invocation or job picks, or unnamed and linked once complete; put in
// place without replacing what appeared meanwhile unless asked to; and how
// a converted source goes, only as it was read.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/files/stream_files.h"

namespace domavex {
namespace {

[[noreturn]] void Fail(int errnoValue, FileStep step) { throw FileError{errnoValue, step}; }

// A name in its folder that no other run or job picks: the process and
// the moment, tried again on the rare clash.
std::string TemporaryName(int attempt) {
  static const pid_t process = ::getpid();
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  return ".zul-" + std::to_string(process) + "-" + std::to_string(now) + "-" +
         std::to_string(attempt) + ".tmp";
}

// Takes the first temporary name that no file has: take(name) gives 0,
// EEXIST (the next name is tried) or another error number, which is given
// back. The name taken is kept in taken.
template <typename Take>
int TakeTemporaryName(std::string& taken, Take take) {
  for (int attempt = 0;; ++attempt) {
    const std::string name = TemporaryName(attempt);
    const int failure = take(name);
    if (failure == EEXIST && attempt < 100) continue;
    if (failure == 0) taken = name;
    return failure;
  }
}

// Renames without replacing: a file that appeared at the name meanwhile is
// kept.
int RenameNoReplace(int folder, const std::string& from, const std::string& to) {
  if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a hard link refuses an existing name too.
  if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) return errno;
  ::unlinkat(folder, from.c_str(), 0);
  return 0;
}

// Renames to a temporary name, which no other file has: where the file
// system lacks the flag, a look first stands in for it, as no other
// process picks the program's temporary names.
int RenameAside(int folder, const std::string& from, const std::string& temporary) {
  if (::renameat2(folder, from.c_str(), folder, temporary.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (StatusAt(folder, temporary, false)) return EEXIST;
  return ::renameat(folder, from.c_str(), folder, temporary.c_str()) == 0 ? 0 : errno;
}

bool IsDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

bool IsTemporaryName(std::string_view name) {
  constexpr std::string_view kStart = ".zul-";
  constexpr std::string_view kEnd = ".tmp";
  if (!name.starts_with(kStart) || !name.ends_with(kEnd)) return false;
  std::string_view numbers = name.substr(kStart.size(), name.size() - kStart.size() - kEnd.size());
  for (int part = 0; part < 3; ++part) {
    const size_t dash = part < 2 ? numbers.find('-') : numbers.size();
    if (dash == std::string_view::npos || !IsDigits(numbers.substr(0, dash))) return false;
    numbers.remove_prefix(std::min(dash + 1, numbers.size()));
  }
  return true;
}

void StreamTarget::CreateNamed(uint32_t mode) {
  int fd = -1;
  const int failure = TakeTemporaryName(temporary_, [&](const std::string& name) {
    fd = ::openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    return fd < 0 ? errno : 0;
  });
  if (failure != 0) Fail(failure, FileStep::Create);
  fd_ = Descriptor::Owned(fd);
}

// Gives the unnamed file the name in its folder; EEXIST when there is one.
// Linked through its own descriptor where the kernel lets the process that
// opened it do so (or root), as the way through /proc costs a path walk of
// its own; the kernel refuses that with ENOENT before it looks at the name.
int StreamTarget::LinkUnnamed(const std::string& name) {
  if (::linkat(fd_.Get(), "", folder_, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno != ENOENT) return errno;
  const std::string self = "/proc/self/fd/" + std::to_string(fd_.Get());
  return ::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                         : errno;
}

void StreamTarget::PutInPlace(const std::string& name, bool replace) {
  if (unnamed_) {
    // Linked under a name of its own first when it replaces a file, so
    // that the rename puts it in place in one step.
    const auto link = [&](const std::string& temporary) { return LinkUnnamed(temporary); };
    const int failure = replace ? TakeTemporaryName(temporary_, link) : LinkUnnamed(name);
    if (failure != 0) Fail(failure, FileStep::Create);
    unnamed_ = false;
  }
  if (!temporary_.empty()) {
    const int failure =
        replace ? (::renameat(folder_, temporary_.c_str(), folder_, name.c_str()) == 0 ? 0 : errno)
                : RenameNoReplace(folder_, temporary_, name);
    if (failure != 0) Fail(failure, FileStep::Create);
    temporary_.clear();
  }
}

// The name is looked at before the move (which sets the change time), the
// temporary name after it.
Removal RemoveSource(int folder, const std::string& name, const FileStatus& read) {
  const auto now = StatusAt(folder, name, false);
  if (!now || now->identity != read.identity) return {Removal::Moved};
  if (!SameState(read, *now)) return {Removal::Changed};
  // The temporary name lies in the folder that name does, which may be a
  // path's.
  const std::string above = name.substr(0, name.rfind('/') + 1);
  std::string temporary;
  int failure = TakeTemporaryName(
      temporary, [&](const std::string& free) { return RenameAside(folder, name, above + free); });
  if (failure != 0) return {Removal::Failed, failure};
  const std::string aside = above + temporary;
  const auto moved = StatusAt(folder, aside, false);
  if (!moved || !SameState(read, *moved, false)) {
    // Another file took the name between the look and the move.
    if (RenameNoReplace(folder, aside, name) != 0) return {Removal::Moved, 0, temporary};
    return {moved && moved->identity == read.identity ? Removal::Changed : Removal::Moved};
  }
  // A file of several names stays under the others: held by a path
  // descriptor, it tells what the removal left of it.
  Descriptor held;
  if (read.links > 1) {
    held = Descriptor::Owned(::openat(folder, aside.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  }
  if (::unlinkat(folder, aside.c_str(), 0) == 0) {
    Removal done;
    const auto left = held.IsOpen() ? StatusOf(held.Get()) : std::nullopt;
    if (left && left->identity == read.identity) done.left = left;
    return done;
  }
  failure = errno;
  RenameNoReplace(folder, aside, name);
  return {Removal::Failed, failure};
}

}  // namespace domavex
