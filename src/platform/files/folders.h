// Folders as zul walks and mirrors them, and as the form lists one to
// complete a name: each opened relative to the one it lies in and never
// through a link, so that no component of a path is looked up twice or
// swapped for a link meanwhile, and a tree of any depth is walked without a
// path as long as it. Listed whole; made with the mode given. Failures are
// error numbers, as in the descriptor core.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/descriptor.h"

namespace domavex {

// What a walk needs to know of an entry before it opens it.
struct TreeEntry {
  std::string name;
  FileKind kind = FileKind::Regular;  // FileKind::Link for a symbolic link
};

class Folder {
 public:
  Folder() = default;
  Folder(Folder&&) noexcept = default;
  Folder& operator=(Folder&&) noexcept = default;

  // The open folder's descriptor, for the calls that work in it.
  int Fd() const { return fd_.Get(); }
  // As it was when it was opened.
  const FileStatus& Status() const { return status_; }

  // Opens name in parent (a folder's descriptor or kWorkingFolder) to be
  // listed and worked in; a link is followed only when followLink (a name
  // the user gave). 0, or the error number: ENOTDIR for a file, ELOOP for
  // a link that is not followed.
  int Open(int parent, const std::string& name, bool followLink);
  // Opens the folder at path only as a place to open, make and rename
  // files in: neither read nor write access to it is needed for that.
  int OpenAsPlace(const std::string& path);
  // Opens the folder this one lies in, which must be the one expected:
  // ESTALE when this one has been moved elsewhere meanwhile. As a place
  // only (see OpenAsPlace) when asPlace.
  int OpenParentOf(const Folder& child, const FileIdentity& expected, bool asPlace = false);
  // Makes the folder name in parent with mode (less the umask) and opens
  // it; made tells whether it is new. An existing folder is opened as it
  // is; anything else there is refused (EEXIST), a link included. When
  // durable, a new folder's entry reaches the disk before Make returns.
  int Make(int parent, const std::string& name, uint32_t mode, bool durable, bool& made);
  // The same for a path the user named, following links as the user
  // would; a folder that is there already is opened as a place only, so
  // that it need not be readable.
  int MakePlace(const std::string& path, uint32_t mode, bool durable, bool& made);

  // Every entry but "." and "..", in the order the file system gives. 0,
  // or the error number.
  int List(std::vector<TreeEntry>& entries) const;
  // The folder's permission bits; 0, or the error number.
  int SetMode(uint32_t mode) const;
  // The access list of source narrowed to this folder's mode, or none
  // when source has none (see LimitAccessList); 0, or the error number.
  int LimitAccessTo(const Folder& source) const;
  // Whether a file made in it gets no access list: as opened, it had no
  // default list, and only its owner, this process's own user, could give
  // it one meanwhile. False where that is not known.
  bool GivesNewFilesNoList() const { return givesNoList_; }

 private:
  int Adopt(int fd);
  Descriptor fd_;
  FileStatus status_;
  bool givesNoList_ = false;
};

// Where name (a name or path in the folder open as folder, or
// kWorkingFolder) leads to a file whose entry is spelt otherwise, the
// file system matching names whatever their case (FAT): that entry's
// name. Nothing where an entry has the name as it is, or none matches.
std::optional<std::string> EntrySpeltOtherwise(int folder, const std::string& name);

}  // namespace domavex
