/*
 * Opens, makes and lists directories through descriptors, and finds how a directory entry is
 * really spelt. The Open and Make calls of Folder end in Adopt, which takes the new descriptor and
 * records the status that later calls rely on, such as the identity check in OpenParentOf. Results
 * are 0 or an errno value, so errno has to be read before another call can change it. List works
 * on a folder opened for reading, not on one opened as a place. EntrySpeltOtherwise stands apart
 * and reads the directory through a descriptor of its own.
 */
#include "platform/files/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>

#include "platform/files/file_access_list.h"

namespace domavex {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Where the directory entry already tells; a file system that does not is
// asked about the entry itself.
std::optional<FileKind> KindOfEntry(unsigned char type) {
  switch (type) {
    case DT_REG:
      return FileKind::Regular;
    case DT_DIR:
      return FileKind::Directory;
    case DT_LNK:
      return FileKind::Link;
    case DT_FIFO:
      return FileKind::Pipe;
    case DT_SOCK:
      return FileKind::Socket;
    case DT_CHR:
      return FileKind::CharacterDevice;
    case DT_BLK:
      return FileKind::BlockDevice;
    // DT_UNKNOWN ends here too, and List then looks the entry up by name.
    default:
      return std::nullopt;
  }
}

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

// Has to be handed the result of the open directly, since a negative fd is explained by errno
// alone. When the status lookup fails, the descriptor is already owned and stays open in this
// object.
int Folder::Adopt(int fd) {
  if (fd < 0) return errno;
  fd_ = Descriptor::Owned(fd);
  const auto status = StatusOf(fd);
  if (!status) return errno;
  status_ = *status;
  givesNoList_ = status_.owner == ::geteuid() && !HasDefaultAccessList(fd);
  return 0;
}

int Folder::Open(int parent, const std::string& name, bool followLink) {
  return Adopt(::openat(parent, name.c_str(), kFolderFlags | (followLink ? 0 : O_NOFOLLOW)));
}

int Folder::OpenAsPlace(const std::string& path) {
  return Adopt(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

int Folder::OpenParentOf(const Folder& child, const FileIdentity& expected, bool asPlace) {
  const int flags = asPlace ? O_PATH | O_DIRECTORY | O_CLOEXEC : kFolderFlags | O_NOFOLLOW;
  if (const int failure = Adopt(::openat(child.Fd(), "..", flags))) return failure;
  // Compared after the open, on the descriptor itself, so a move after this point cannot change
  // which folder was checked.
  return status_.identity == expected ? 0 : ESTALE;
}

// Once mkdirat has succeeded, made stays true even if the open or the sync then fails, so a caller
// can see an error and a new folder together.
int Folder::Make(int parent, const std::string& name, uint32_t mode, bool durable, bool& made) {
  made = ::mkdirat(parent, name.c_str(), static_cast<mode_t>(mode)) == 0;
  if (!made && errno != EEXIST) return errno;
  const int failure = Open(parent, name, false);
  if (failure != 0) return failure == ENOTDIR || failure == ELOOP ? EEXIST : failure;
  // The folder it lies in, however name was spelled.
  return made && durable ? SyncFolderAt(fd_.Get(), "..", fd_.Get()) : 0;
}

int Folder::MakePlace(const std::string& path, uint32_t mode, bool durable, bool& made) {
  made = ::mkdirat(AT_FDCWD, path.c_str(), static_cast<mode_t>(mode)) == 0;
  if (!made && errno != EEXIST) return errno;
  const int failure = made ? Open(AT_FDCWD, path, true) : OpenAsPlace(path);
  // A link that leads nowhere also makes mkdirat report EEXIST; the open then gives ENOENT, which
  // is passed on unchanged.
  if (failure != 0) return failure == ENOTDIR ? EEXIST : failure;
  return made && durable ? SyncFolderAt(fd_.Get(), "..", fd_.Get()) : 0;
}

int Folder::List(std::vector<TreeEntry>& entries) const {
  // The read position belongs to the descriptor, so without the rewind a second List would find
  // nothing. An O_PATH descriptor fails here with EBADF.
  if (::lseek(fd_.Get(), 0, SEEK_SET) < 0) return errno;
  alignas(dirent64) char buffer[32 << 10];
  for (;;) {
    const ssize_t got = ::getdents64(fd_.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      // Records vary in length, so the step is taken before any continue can skip it.
      at += entry->d_reclen;
      if (IsDotOrDotDot(entry->d_name)) continue;
      auto kind = KindOfEntry(entry->d_type);
      if (!kind) {
        const auto status = StatusAt(fd_.Get(), entry->d_name, false);
        if (!status) continue;  // gone since it was listed
        kind = status->kind;
      }
      // Appended to what the caller passed in; after an error, entries from earlier rounds remain.
      entries.push_back({entry->d_name, *kind});
    }
  }
}

// Sets the bits exactly, whereas the mode given to Make is reduced by the umask.
int Folder::SetMode(uint32_t mode) const {
  return ::fchmod(fd_.Get(), static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

int Folder::LimitAccessTo(const Folder& source) const {
  return LimitAccessList(fd_.Get(), AccessListOf(source.Fd()));
}

std::optional<std::string> EntrySpeltOtherwise(int folder, const std::string& name) {
  const size_t slash = name.rfind('/');
  const std::string within = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  // Without a slash, npos + 1 wraps to 0 and base is the whole name. "a/Key.txt" gives within "a/"
  // and base "Key.txt", whose swapped form is "kEY.TXT".
  const std::string base = name.substr(slash + 1);
  std::string swapped = base;
  for (char& c : swapped)
    c = std::islower(static_cast<unsigned char>(c)) ? static_cast<char>(std::toupper(c))
                                                    : static_cast<char>(std::tolower(c));
  // Where the other spelling leads nowhere, names keep their case: no
  // listing needed.
  if (swapped == base || !StatusAt(folder, within + swapped, false)) return std::nullopt;
  const int fd =
      ::openat(folder, within.empty() ? "." : within.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  DIR* listing = ::fdopendir(fd);
  // A successful fdopendir takes over fd and closedir closes it; after a failure it is still ours
  // to close.
  if (listing == nullptr) {
    ::close(fd);
    return std::nullopt;
  }
  std::optional<std::string> other;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string entryName = entry->d_name;
    // An exact match outweighs a match by case found earlier, so that one is cleared and the
    // search ends.
    if (entryName == base) {
      other.reset();
      break;
    }
    // Sizes are compared first because std::equal gets no end for base and would read past it.
    if (entryName.size() == base.size() &&
        std::equal(entryName.begin(), entryName.end(), base.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        })) {
      other = entryName;
    }
  }
  ::closedir(listing);
  return other;
}

}  // namespace domavex
