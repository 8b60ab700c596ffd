// A library the tests preload into zul to stand in for file systems and
// disks that misbehave, and to see the calls that make a file durable.
// Set through the environment:
//   DOMAVEX_FAULT_NO_TMPFILE=1  opening with O_TMPFILE fails with EOPNOTSUPP,
//                               as on a file system without unnamed files
//   DOMAVEX_FAULT_LOG=PATH      appends a line to PATH for each fsync
//                               ("fsync NAME"), syncfs ("syncfs NAME"),
//                               rename ("rename FROM TO"),
//                               link ("link FROM TO") and removal of a
//                               name ("unlink NAME")
//   DOMAVEX_FAULT_DISK_BYTES=N  writes to regular files fail with ENOSPC
//                               once N bytes went to them in all
//   DOMAVEX_FAULT_SOURCE=PATH   the file that the next two act on
//   DOMAVEX_FAULT_READ_ERROR=1  each read of it after the first (read or
//                               pread, from any thread) fails with EIO
//   DOMAVEX_FAULT_RESIZE=N      right after the first read of it, it is
//                               cut or grown to N bytes
//   DOMAVEX_FAULT_UNREADABLE=PATH  opening PATH fails with EACCES, as for a
//                               file its reader may not read (root may)
//   DOMAVEX_FAULT_WRITE_DELAY_MS=N  each write to a regular file waits N
//                               milliseconds first, so that a run is
//                               surely caught in the middle
//   DOMAVEX_FAULT_OVERWRITE=TEXT  right after the first read of the file
//                               DOMAVEX_FAULT_SOURCE names, TEXT is written
//                               over its first bytes in place, its size
//                               kept (as dd conv=notrunc does), a clock
//                               tick later so that its times change
//   DOMAVEX_FAULT_BEFORE=WHEN   the moment of DOMAVEX_FAULT_DO, once:
//                               "open PATH" before the first open of PATH,
//                               "change PATH" before the first rename,
//                               link or removal of PATH, "onto PATH"
//                               before the first rename or link that
//                               gives PATH its file, "unlink PATH"
//                               before the first removal alone, "sync PATH"
//                               before the first fsync or syncfs through
//                               PATH, "write PATH" before the first write
//                               to the regular file PATH; a PATH ending in "*" stands for every
//                               path it begins
//   DOMAVEX_FAULT_SKIP=N        the first N calls that WHEN names go by,
//                               and the moment is the next one
//   DOMAVEX_FAULT_DO=WHAT       "rename FROM TO", "symlink TEXT PATH"
//                               (PATH replaced by a link), "rewrite PATH
//                               TEXT" (TEXT written over PATH's first
//                               bytes in place, its times put back after,
//                               as rsync --inplace -t does) or "kill"
//                               (SIGKILL, as a crash at that moment);
//                               several joined by " ; " are done in turn
//   DOMAVEX_FAULT_SIGNAL_READ_DELAY_MS=N  each read that takes a signal from
//                               a signal descriptor waits N milliseconds
//                               after it, so
//                               that the other threads look at it while
//                               the signal is taken and not yet told
//   DOMAVEX_FAULT_NO_ACL=1      setting or removing an access list fails
//                               with EOPNOTSUPP, as on a file system that
//                               keeps none
//   DOMAVEX_FAULT_SYNC_ERROR=N  a regular file of N bytes failed on its
//                               way to the disk: fsync and sync_file_range
//                               of it fail with EIO, and so does syncfs
//                               while one is open, as the kernel tells a
//                               write error to both
//   DOMAVEX_FAULT_NO_DESCRIPTOR_LINK=1  linking a file by its descriptor
//                               (AT_EMPTY_PATH) fails with ENOENT, as on a
//                               kernel that lets only root do so
//   DOMAVEX_FAULT_SYNCFS_ERROR=1  every syncfs fails with EIO, as where a
//                               write failed somewhere on the file system
//   DOMAVEX_FAULT_FOLDER_SYNC_ERROR=PATH  fsync of the folder PATH fails
//                               with EIO
//   DOMAVEX_FAULT_FS_TYPE=HEX   statfs and fstatfs give this file system
//                               type, as a FUSE mount (65735546) or a
//                               network one would
//   DOMAVEX_FAULT_NO_LINKS=1    as on FAT through FUSE: renameat2 with a
//                               flag fails with EINVAL, a hard link with
//                               EPERM, and there are no unnamed files
//   DOMAVEX_FAULT_NO_REPLACE=1  a rename onto an existing name fails with
//                               EPERM, as an SFTP server's does
// Everything else goes on to the C library unchanged.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

template <typename Function>
Function* Next(const char* name) {
  return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

const char* Setting(const char* name) {
  const char* value = ::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

std::string NameOf(int fd) {
  char name[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(link.c_str(), name, sizeof name - 1);
  return length > 0 ? std::string(name, static_cast<size_t>(length)) : std::string();
}

// A path as the log shows it: from the root, without "./" before it.
std::string NameAt(int folder, const char* path) {
  if (path[0] == '/') return path;
  std::string base;
  if (folder == AT_FDCWD) {
    char here[4096];
    base = ::getcwd(here, sizeof here) != nullptr ? here : "";
  } else {
    base = NameOf(folder);
  }
  std::string_view rest = path;
  while (rest.starts_with("./")) rest.remove_prefix(2);
  return base + "/" + std::string(rest);
}

void Log(const std::string& line) {
  const char* path = Setting("DOMAVEX_FAULT_LOG");
  if (path == nullptr) return;
  static auto* realOpen = Next<int(const char*, int, ...)>("open");
  static auto* realWrite = Next<ssize_t(int, const void*, size_t)>("write");
  const int fd = realOpen(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string text = line + "\n";
  realWrite(fd, text.data(), text.size());
  ::close(fd);
}

bool TmpfileRefused(int flags) {
  return (flags & O_TMPFILE) == O_TMPFILE && (Setting("DOMAVEX_FAULT_NO_TMPFILE") != nullptr ||
                                              Setting("DOMAVEX_FAULT_NO_LINKS") != nullptr);
}

mode_t ModeArgument(int flags, va_list arguments) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE
             ? static_cast<mode_t>(va_arg(arguments, int))
             : 0;
}

bool IsRegular(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFaultSource(int fd) {
  const char* source = Setting("DOMAVEX_FAULT_SOURCE");
  return source != nullptr && NameOf(fd) == source;
}

int Refuse(int error) {
  errno = error;
  return -1;
}

// Unreadable for its name: open and openat only.
bool Unreadable(int folder, const char* path, int flags) {
  const char* unreadable = Setting("DOMAVEX_FAULT_UNREADABLE");
  return unreadable != nullptr && (flags & O_ACCMODE) != O_WRONLY &&
         NameAt(folder, path) == unreadable;
}

std::atomic<bool> done{false};
std::atomic<long> seen{0};

// Splits text at its blanks.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find(' ', at), text.size());
    if (end > at) words.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// Another program's write in place that hides itself: the bytes change,
// the size and the times are put back; only the change time tells.
void Rewrite(const std::string& path, const std::string& text) {
  // A clock tick later, so that the change time moves.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  static auto* realOpen = Next<int(const char*, int, ...)>("open");
  static auto* realWrite = Next<ssize_t(int, const void*, size_t)>("write");
  const int fd = realOpen(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat before {};
  if (::fstat(fd, &before) == 0 && realWrite(fd, text.data(), text.size()) >= 0) {
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ::futimens(fd, times);
  }
  ::close(fd);
}

// One action of DOMAVEX_FAULT_DO, through the C library's own calls.
void ActOnce(const std::vector<std::string>& what) {
  if (what.size() == 1 && what[0] == "kill") ::raise(SIGKILL);
  if (what.size() == 3 && what[0] == "rename") {
    static auto* real = Next<int(const char*, const char*)>("rename");
    real(what[1].c_str(), what[2].c_str());
  }
  if (what.size() == 3 && what[0] == "symlink") {
    static auto* realUnlink = Next<int(const char*)>("unlink");
    realUnlink(what[2].c_str());
    // A link that could not be made is no fault zul met: the run stops,
    // and its test with it, rather than passing on a moment that never came.
    if (::symlink(what[1].c_str(), what[2].c_str()) != 0) ::abort();
  }
  if (what.size() == 3 && what[0] == "rewrite") Rewrite(what[1], what[2]);
}

// What DOMAVEX_FAULT_DO says, each action in turn.
void Act() {
  std::vector<std::string> action;
  for (std::string& word : Words(Setting("DOMAVEX_FAULT_DO") ? Setting("DOMAVEX_FAULT_DO") : "")) {
    if (word != ";") {
      action.push_back(std::move(word));
      continue;
    }
    ActOnce(action);
    action.clear();
  }
  ActOnce(action);
}

// Acts once, at the first call of the kind named on the path named.
void Before(const char* kind, int folder, const char* path) {
  const char* when = Setting("DOMAVEX_FAULT_BEFORE");
  if (when == nullptr || done.load()) return;
  const auto words = Words(when);
  if (words.size() != 2 || words[0] != kind) return;
  const std::string name = NameAt(folder, path);
  const std::string& wanted = words[1];
  const bool matches = wanted.ends_with('*')
                           ? name.starts_with(std::string_view(wanted).substr(0, wanted.size() - 1))
                           : name == wanted;
  if (!matches) return;
  const char* skip = Setting("DOMAVEX_FAULT_SKIP");
  if (seen++ < (skip != nullptr ? std::strtol(skip, nullptr, 10) : 0)) return;
  if (!done.exchange(true)) Act();
}

// Whether fd, or when fd is -1 any descriptor the process holds, is a
// regular file of the size DOMAVEX_FAULT_SYNC_ERROR names.
bool SyncFails(int fd) {
  const char* size = Setting("DOMAVEX_FAULT_SYNC_ERROR");
  if (size == nullptr) return false;
  const long long failing = std::strtoll(size, nullptr, 10);
  const auto isFailing = [&](int candidate) {
    struct stat st {};
    return ::fstat(candidate, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == failing;
  };
  if (fd >= 0) return isFailing(fd);
  for (int candidate = 3; candidate < 1024; ++candidate) {
    if (isFailing(candidate)) return true;
  }
  return false;
}

// The error an open is refused with, or 0 when it goes through.
int OpenFault(int folder, const char* path, int flags) {
  Before("open", folder, path);
  if (TmpfileRefused(flags)) return EOPNOTSUPP;
  if (Unreadable(folder, path, flags)) return EACCES;
  return 0;
}

void DelayWrite() {
  if (const char* delay = Setting("DOMAVEX_FAULT_WRITE_DELAY_MS")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::strtol(delay, nullptr, 10)));
  }
}

// In place, as another program's write would come: by a descriptor of
// its own.
void Overwrite(const char* text) {
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  static auto* realOpen = Next<int(const char*, int, ...)>("open");
  static auto* realWrite = Next<ssize_t(int, const void*, size_t)>("write");
  const int fd = realOpen(Setting("DOMAVEX_FAULT_SOURCE"), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  realWrite(fd, text, std::strlen(text));
  ::close(fd);
}

std::atomic<size_t> diskBytes{0};
std::atomic<int> sourceReads{0};

// A read of the file DOMAVEX_FAULT_SOURCE names, by read or at an offset,
// from any thread: the faults count them all.
template <typename Read>
ssize_t ReadOfSource(int fd, Read read) {
  if (!IsFaultSource(fd)) return read();
  const int before = sourceReads++;
  if (before > 0 && Setting("DOMAVEX_FAULT_READ_ERROR") != nullptr) return Refuse(EIO);
  const ssize_t got = read();
  if (before == 0) {
    if (const char* size = Setting("DOMAVEX_FAULT_RESIZE")) {
      // A resize that fails leaves the source as it was: the test sees no change.
      if (::truncate(Setting("DOMAVEX_FAULT_SOURCE"),
                     static_cast<off_t>(std::strtoll(size, nullptr, 10))) != 0) {
        return got;
      }
    }
    if (const char* text = Setting("DOMAVEX_FAULT_OVERWRITE")) Overwrite(text);
  }
  return got;
}

bool FolderSyncFails(int fd) {
  const char* folder = Setting("DOMAVEX_FAULT_FOLDER_SYNC_ERROR");
  return folder != nullptr && NameOf(fd) == folder;
}

// The file system type DOMAVEX_FAULT_FS_TYPE names in place of the real
// one.
template <typename Info>
void TakeType(Info* info) {
  if (const char* type = Setting("DOMAVEX_FAULT_FS_TYPE")) {
    info->f_type = static_cast<decltype(info->f_type)>(std::strtoll(type, nullptr, 16));
  }
}

// A rename onto a name that has a file, where the file system refuses it.
bool ReplaceRefused(int folder, const char* path) {
  struct stat st {};
  return Setting("DOMAVEX_FAULT_NO_REPLACE") != nullptr &&
         ::fstatat(folder, path, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  if (const int fault = OpenFault(AT_FDCWD, path, flags)) return Refuse(fault);
  static auto* real = Next<int(const char*, int, ...)>("open");
  return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  if (const int fault = OpenFault(AT_FDCWD, path, flags)) return Refuse(fault);
  static auto* real = Next<int(const char*, int, ...)>("open64");
  return real(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  if (const int fault = OpenFault(folder, path, flags)) return Refuse(fault);
  static auto* real = Next<int(int, const char*, int, ...)>("openat");
  return real(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  if (const int fault = OpenFault(folder, path, flags)) return Refuse(fault);
  static auto* real = Next<int(int, const char*, int, ...)>("openat64");
  return real(folder, path, flags, mode);
}

// What a fortified build calls when the flags are not known at compile
// time.
int __openat_2(int folder, const char* path, int flags) {
  if (const int fault = OpenFault(folder, path, flags)) return Refuse(fault);
  static auto* real = Next<int(int, const char*, int)>("__openat_2");
  return real(folder, path, flags);
}

int __open_2(const char* path, int flags) {
  if (const int fault = OpenFault(AT_FDCWD, path, flags)) return Refuse(fault);
  static auto* real = Next<int(const char*, int)>("__open_2");
  return real(path, flags);
}

int fsync(int fd) {
  Before("sync", AT_FDCWD, NameOf(fd).c_str());
  Log("fsync " + NameOf(fd));
  static auto* real = Next<int(int)>("fsync");
  const int result = real(fd);
  return SyncFails(fd) || FolderSyncFails(fd) ? Refuse(EIO) : result;
}

int syncfs(int fd) {
  Before("sync", AT_FDCWD, NameOf(fd).c_str());
  Log("syncfs " + NameOf(fd));
  static auto* real = Next<int(int)>("syncfs");
  const int result = real(fd);
  if (Setting("DOMAVEX_FAULT_SYNCFS_ERROR") != nullptr) return Refuse(EIO);
  return SyncFails(-1) ? Refuse(EIO) : result;
}

int fstatfs(int fd, struct statfs* info) {
  static auto* real = Next<int(int, struct statfs*)>("fstatfs");
  const int result = real(fd, info);
  if (result == 0) TakeType(info);
  return result;
}

int fstatfs64(int fd, struct statfs64* info) {
  static auto* real = Next<int(int, struct statfs64*)>("fstatfs64");
  const int result = real(fd, info);
  if (result == 0) TakeType(info);
  return result;
}

int sync_file_range(int fd, off64_t from, off64_t count, unsigned flags) {
  static auto* real = Next<int(int, off64_t, off64_t, unsigned)>("sync_file_range");
  const int result = real(fd, from, count, flags);
  return (flags & SYNC_FILE_RANGE_WAIT_AFTER) != 0 && SyncFails(fd) ? Refuse(EIO) : result;
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
  if (Setting("DOMAVEX_FAULT_NO_ACL") != nullptr) return Refuse(EOPNOTSUPP);
  static auto* real = Next<int(int, const char*, const void*, size_t, int)>("fsetxattr");
  return real(fd, name, value, size, flags);
}

int fremovexattr(int fd, const char* name) {
  if (Setting("DOMAVEX_FAULT_NO_ACL") != nullptr) return Refuse(EOPNOTSUPP);
  static auto* real = Next<int(int, const char*)>("fremovexattr");
  return real(fd, name);
}

int rename(const char* from, const char* to) {
  Before("change", AT_FDCWD, from);
  Before("onto", AT_FDCWD, to);
  if (ReplaceRefused(AT_FDCWD, to)) return Refuse(EPERM);
  Log("rename " + NameAt(AT_FDCWD, from) + " " + NameAt(AT_FDCWD, to));
  static auto* real = Next<int(const char*, const char*)>("rename");
  return real(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  Before("change", fromFolder, from);
  Before("onto", toFolder, to);
  if (ReplaceRefused(toFolder, to)) return Refuse(EPERM);
  Log("rename " + NameAt(fromFolder, from) + " " + NameAt(toFolder, to));
  static auto* real = Next<int(int, const char*, int, const char*)>("renameat");
  return real(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
  Before("change", fromFolder, from);
  Before("onto", toFolder, to);
  if (flags != 0 && Setting("DOMAVEX_FAULT_NO_LINKS") != nullptr) return Refuse(EINVAL);
  if (flags == 0 && ReplaceRefused(toFolder, to)) return Refuse(EPERM);
  Log("rename " + NameAt(fromFolder, from) + " " + NameAt(toFolder, to));
  static auto* real = Next<int(int, const char*, int, const char*, unsigned)>("renameat2");
  return real(fromFolder, from, toFolder, to, flags);
}

int link(const char* from, const char* to) {
  if (Setting("DOMAVEX_FAULT_NO_LINKS") != nullptr) return Refuse(EPERM);
  Before("change", AT_FDCWD, from);
  Before("onto", AT_FDCWD, to);
  Log("link " + NameAt(AT_FDCWD, from) + " " + NameAt(AT_FDCWD, to));
  static auto* real = Next<int(const char*, const char*)>("link");
  return real(from, to);
}

// A file linked by its descriptor is named as the way through /proc names
// it, whichever way it goes.
int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  if (Setting("DOMAVEX_FAULT_NO_LINKS") != nullptr) return Refuse(EPERM);
  const bool byDescriptor = (flags & AT_EMPTY_PATH) != 0 && *from == '\0';
  if (byDescriptor && Setting("DOMAVEX_FAULT_NO_DESCRIPTOR_LINK") != nullptr) return Refuse(ENOENT);
  const std::string source =
      byDescriptor ? "/proc/self/fd/" + std::to_string(fromFolder) : NameAt(fromFolder, from);
  Before("change", AT_FDCWD, source.c_str());
  Before("onto", toFolder, to);
  Log("link " + source + " " + NameAt(toFolder, to));
  static auto* real = Next<int(int, const char*, int, const char*, int)>("linkat");
  return real(fromFolder, from, toFolder, to, flags);
}

int unlink(const char* path) {
  Before("change", AT_FDCWD, path);
  Before("unlink", AT_FDCWD, path);
  Log("unlink " + NameAt(AT_FDCWD, path));
  static auto* real = Next<int(const char*)>("unlink");
  return real(path);
}

int unlinkat(int folder, const char* path, int flags) {
  Before("change", folder, path);
  Before("unlink", folder, path);
  Log("unlink " + NameAt(folder, path));
  static auto* real = Next<int(int, const char*, int)>("unlinkat");
  return real(folder, path, flags);
}

ssize_t write(int fd, const void* bytes, size_t count) {
  static auto* real = Next<ssize_t(int, const void*, size_t)>("write");
  if (fd <= 2 || !IsRegular(fd)) return real(fd, bytes, count);
  // The file's name is looked up only for a moment that names writes.
  if (const char* when = Setting("DOMAVEX_FAULT_BEFORE");
      when != nullptr && std::string_view(when).starts_with("write ")) {
    Before("write", AT_FDCWD, NameOf(fd).c_str());
  }
  DelayWrite();
  const char* limit = Setting("DOMAVEX_FAULT_DISK_BYTES");
  if (limit == nullptr) return real(fd, bytes, count);
  const size_t disk = std::strtoul(limit, nullptr, 10);
  const size_t used = diskBytes.load();
  const size_t room = disk > used ? disk - used : 0;
  if (room == 0) return Refuse(ENOSPC);
  const ssize_t written = real(fd, bytes, std::min(count, room));
  if (written > 0) diskBytes += static_cast<size_t>(written);
  return written;
}

ssize_t read(int fd, void* buffer, size_t count) {
  static auto* real = Next<ssize_t(int, void*, size_t)>("read");
  if (const char* delay = Setting("DOMAVEX_FAULT_SIGNAL_READ_DELAY_MS");
      delay != nullptr && NameOf(fd) == "anon_inode:[signalfd]") {
    const ssize_t got = real(fd, buffer, count);
    if (got > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::strtol(delay, nullptr, 10)));
    }
    return got;
  }
  return ReadOfSource(fd, [&] { return real(fd, buffer, count); });
}

ssize_t pread(int fd, void* buffer, size_t count, off_t at) {
  static auto* real = Next<ssize_t(int, void*, size_t, off_t)>("pread");
  return ReadOfSource(fd, [&] { return real(fd, buffer, count, at); });
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t at) {
  static auto* real = Next<ssize_t(int, void*, size_t, off64_t)>("pread64");
  return ReadOfSource(fd, [&] { return real(fd, buffer, count, at); });
}

}  // extern "C"
