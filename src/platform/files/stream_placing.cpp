// How a new target takes its name: under a temporary name no other
// invocation or job picks, or unnamed and linked once complete; put in
// place without replacing what appeared meanwhile unless asked to; and how
// a converted source goes, only as it was read.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/stream_files.h"
#include "platform/files/temporary_names.h"

namespace domavex {
namespace {

[[noreturn]] void Fail(int errnoValue, FileStep step) { throw FileError{errnoValue, step}; }

// Takes the first temporary name of the kind that no file has: take(name)
// gives 0, EEXIST (the next name is tried) or another error number, which
// is given back. The name taken is kept in taken.
template <typename Take>
int TakeTemporaryName(TemporaryKind kind, std::string& taken, Take take) {
  for (int attempt = 0;; ++attempt) {
    const std::string name = NewTemporaryName(kind, attempt);
    const int failure = take(name);
    if (failure == EEXIST && attempt < 100) continue;
    if (failure == 0) taken = name;
    return failure;
  }
}

// Whether a call failed because the file system lacks it (FUSE passes a
// server's refusal on as it is), not for the names it was given.
bool Unsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

// Renames without replacing: a file that appeared at the name meanwhile is
// kept. Where the file system has neither the flag nor hard links (FAT,
// some FUSE servers), a look at the name stands in for both: only a file
// that another program puts there between the look and the rename is
// replaced (doc/reliability.md).
int RenameNoReplace(int folder, const std::string& from, const std::string& to) {
  if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a hard link refuses an existing name too.
  if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) == 0) {
    ::unlinkat(folder, from.c_str(), 0);
    return 0;
  }
  if (!Unsupported(errno)) return errno;
  if (StatusAt(folder, to, false)) return EEXIST;
  return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? 0 : errno;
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

// The folder part of a name, with its slash ("" for a bare name): where
// a temporary name beside it goes.
std::string FolderPart(const std::string& name) { return name.substr(0, name.rfind('/') + 1); }

// Renames onto an existing name. Where the file system refuses that (an
// SFTP server), the old file is moved aside first and removed only once
// the new one has the name: a crash between the two leaves it under a
// temporary name, never a partial file under the name.
int RenameReplacing(int folder, const std::string& from, const std::string& to) {
  if (::renameat(folder, from.c_str(), folder, to.c_str()) == 0) return 0;
  if (!Unsupported(errno) && errno != EEXIST) return errno;
  std::string aside;
  const int failure = TakeTemporaryName(TemporaryKind::Target, aside, [&](const std::string& free) {
    return RenameAside(folder, to, FolderPart(to) + free);
  });
  // Nothing there to replace.
  if (failure == ENOENT)
    return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? 0 : errno;
  if (failure != 0) return failure;
  aside = FolderPart(to) + aside;
  if (::renameat(folder, from.c_str(), folder, to.c_str()) != 0) {
    const int placing = errno;
    RenameNoReplace(folder, aside, to);
    return placing;
  }
  ::unlinkat(folder, aside.c_str(), 0);
  return 0;
}

int64_t WallClock() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Whether the file read, moved aside, differs only in times that the move
// itself set: a FUSE server of FAT writes a renamed file's entry anew,
// stamping it with the time of the move, in FAT's two-second steps, as its
// modification and change time. A write in place between the look and the
// move there looks the same, and is the one such file system cannot show;
// elsewhere times have finer steps, and a write is still told.
bool StampedByTheMove(const FileStatus& read, const FileStatus& moved, int64_t movedAt) {
  constexpr int64_t kFatStep = 2'000'000'000;
  return moved.identity == read.identity && moved.size == read.size &&
         moved.modified == moved.changed && moved.modified % kFatStep == 0 &&
         moved.modified >= movedAt - kFatStep;
}

}  // namespace

void StreamTarget::CreateNamed(uint32_t mode) {
  int fd = -1;
  const int failure =
      TakeTemporaryName(TemporaryKind::Target, temporary_, [&](const std::string& name) {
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
    const int failure =
        replace ? TakeTemporaryName(TemporaryKind::Target, temporary_, link) : LinkUnnamed(name);
    if (failure != 0) Fail(failure, FileStep::Create);
    unnamed_ = false;
  }
  if (!temporary_.empty()) {
    const int failure = replace ? RenameReplacing(folder_, temporary_, name)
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
  const std::string above = FolderPart(name);
  std::string temporary;
  const int64_t movedAt = WallClock();
  int failure = TakeTemporaryName(TemporaryKind::SetAside, temporary, [&](const std::string& free) {
    return RenameAside(folder, name, above + free);
  });
  if (failure != 0) return {Removal::Failed, failure};
  const std::string aside = above + temporary;
  const auto moved = StatusAt(folder, aside, false);
  if (!moved || !(SameState(read, *moved, false) || StampedByTheMove(read, *moved, movedAt))) {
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
