#include "platform/files/folder_listing.h"

#include <string_view>

#include "platform/files/folders.h"
#include "platform/files/form_files.h"

namespace domavex {
namespace {

bool HasControlCharacter(std::string_view name) {
  for (const char c : name) {
    // Without the cast, a signed char would make the bytes 0x80-0xFF negative, and accented
    // letters would count as control characters.
    if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// Followed through links, so that a link to a folder completes as one.
bool IsFolder(const Folder& folder, const TreeEntry& entry) {
  if (entry.kind != FileKind::Link) return entry.kind == FileKind::Directory;
  const auto status = StatusAt(folder.Fd(), entry.name, true);
  return status && status->IsDirectory();
}

}  // namespace

std::vector<FolderEntry> ListFolder(const Text& folder) {
  std::vector<FolderEntry> entries;
  Folder listed;
  const auto path = folder.empty() ? std::optional<std::string>(".") : SystemFileName(folder);
  if (!path || listed.Open(kWorkingFolder, *path, true) != 0) return entries;
  std::vector<TreeEntry> found;
  // A folder that fails to be read to its end gives what was read before.
  listed.List(found);
  for (const TreeEntry& entry : found) {
    auto name = FileNameFromSystem(entry.name);
    if (!name || HasControlCharacter(*name)) continue;
    entries.push_back({std::move(*name), IsFolder(listed, entry)});
  }
  return entries;
}

}  // namespace domavex
