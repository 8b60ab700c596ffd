/*
 * Reads a file's access list as raw attribute bytes, cuts it down to a mode, and sets it on
 * another open file. The list travels as an opaque string from AccessListOf to LimitAccessList,
 * which takes the target's current mode, so the target's permission bits must be settled before
 * the call. Where the file system refuses lists, the same narrowed list is reduced to group bits
 * and applied with fchmod instead.
 */
#include "platform/files/file_access_list.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/files/descriptor.h"

namespace domavex {
namespace {

constexpr const char* kAccessListName = "system.posix_acl_access";
constexpr const char* kDefaultListName = "system.posix_acl_default";

// The kernel's layout: a 4-byte version, then 8-byte entries of a tag, the
// permissions (rwx as 4, 2, 1) and the user or group it names, all little
// endian.
constexpr uint32_t kVersion = 2;
constexpr size_t kHeader = 4;
constexpr size_t kEntry = 8;
enum Tag : uint16_t {
  kOwner = 0x01,
  kNamedUser = 0x02,
  kOwningGroup = 0x04,
  kNamedGroup = 0x08,
  kMask = 0x10,
  kOthers = 0x20,
};

uint16_t Read16(std::string_view bytes, size_t at) {
  // Each char goes through uint8_t first, since a signed char of 0x80 or more would otherwise set
  // all the higher bits.
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1])
                                                                     << 8);
}

uint32_t Read32(std::string_view bytes, size_t at) {
  return Read16(bytes, at) | static_cast<uint32_t>(Read16(bytes, at + 2)) << 16;
}

// Read16 and Read32 check no bounds. Whole entries after the header are what keeps the loops over
// a list inside it, so this test must come before them.
bool WellFormed(std::string_view list) {
  return list.size() >= kHeader + kEntry && (list.size() - kHeader) % kEntry == 0 &&
         Read32(list, 0) == kVersion;
}

// The rwx bits of mode that an entry with this tag may have.
uint32_t ClassBits(uint16_t tag, uint32_t mode) {
  switch (tag) {
    case kOwner:
      return (mode >> 6) & 7;
    case kOthers:
      return mode & 7;
    default:
      return (mode >> 3) & 7;
  }
}

bool NoListKept(int error) { return error == EOPNOTSUPP || error == ENOTSUP; }

}  // namespace

std::optional<std::string> AccessListOf(int fd) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t size = ::fgetxattr(fd, kAccessListName, buffer.data(), buffer.size());
    if (size >= 0) return std::string(buffer.data(), static_cast<size_t>(size));
    if (errno != ERANGE) return std::nullopt;  // none (ENODATA), or none kept
    const ssize_t needed = ::fgetxattr(fd, kAccessListName, nullptr, 0);
    if (needed < 0) return std::nullopt;
    // The list may change between the two calls, hence the loop. The extra byte keeps the size
    // above zero, at which fgetxattr would only report a length and fill nothing.
    buffer.resize(static_cast<size_t>(needed) + 1);
  }
}

std::string NarrowedAccessList(std::string_view list, uint32_t mode) {
  if (!WellFormed(list)) return {};
  std::string narrowed(list);
  for (size_t at = kHeader; at < narrowed.size(); at += kEntry) {
    const uint16_t tag = Read16(narrowed, at);
    // With mode 0640, a named user's rw- (6) meets the group class 4 and becomes r-- (4).
    const uint32_t bits = Read16(narrowed, at + 2) & ClassBits(tag, mode);
    narrowed[at + 2] = static_cast<char>(bits);
    narrowed[at + 3] = 0;
  }
  return narrowed;
}

uint32_t OwningGroupBits(std::string_view list) {
  if (!WellFormed(list)) return 0;
  uint32_t group = 0;
  // A list without a mask entry leaves the group's bits whole.
  uint32_t mask = 7;
  for (size_t at = kHeader; at < list.size(); at += kEntry) {
    const uint16_t tag = Read16(list, at);
    if (tag == kOwningGroup) group = Read16(list, at + 2) & 7;
    if (tag == kMask) mask = Read16(list, at + 2) & 7;
  }
  return (group & mask) << 3;
}

int LimitAccessList(int fd, const std::optional<std::string>& source) {
  if (!source) {
    // Asking is cheap where removing is not (the file system journals even
    // a removal of nothing), and a new file has a list only when its
    // folder gives one.
    if (::fgetxattr(fd, kAccessListName, nullptr, 0) < 0 &&
        (errno == ENODATA || NoListKept(errno))) {
      return 0;
    }
    if (::fremovexattr(fd, kAccessListName) == 0 || errno == ENODATA || NoListKept(errno)) return 0;
    return errno;
  }
  const auto status = StatusOf(fd);
  if (!status) return errno;
  const std::string list = NarrowedAccessList(*source, status->mode);
  // A malformed source list is an error, not treated as no list.
  if (list.empty()) return EINVAL;
  if (::fsetxattr(fd, kAccessListName, list.data(), list.size(), 0) == 0) return 0;
  if (!NoListKept(errno)) return errno;
  // Mode 0664 with a group entry of r-- under a mask of rw- gives 0604 | 040 = 0644.
  const uint32_t mode = (status->mode & ~uint32_t{070}) | (status->mode & OwningGroupBits(list));
  if (mode == status->mode || ::fchmod(fd, static_cast<mode_t>(mode)) == 0) return 0;
  return errno;
}

int LimitAccessListOfNew(int fd, const std::optional<std::string>& source, bool madeWithoutList) {
  // A source list is still applied, whatever madeWithoutList says.
  if (!source && madeWithoutList) return 0;
  return LimitAccessList(fd, source);
}

bool HasDefaultAccessList(int fd) {
  if (::fgetxattr(fd, kDefaultListName, nullptr, 0) >= 0) return true;
  return errno != ENODATA && !NoListKept(errno);
}

}  // namespace domavex
