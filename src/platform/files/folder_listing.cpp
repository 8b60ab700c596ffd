#include "platform/files/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <string_view>

#include "platform/files/form_files.h"

namespace domavex {
namespace {

bool HasControlCharacter(std::string_view name) {
  for (const char c : name) {
    if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

}  // namespace

std::vector<FolderEntry> ListFolder(const Text& folder) {
  const std::string path = folder.empty() ? std::string(".") : FileNameToUtf8(folder);
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
  std::vector<FolderEntry> entries;
  if (!dir) return entries;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view utf8 = entry->d_name;
    if (utf8 == "." || utf8 == "..") continue;
    auto name = FileNameFromUtf8(utf8);
    if (!name || HasControlCharacter(*name)) continue;
    // Followed through links, so that a link to a folder completes as one.
    struct stat st {};
    const bool isFolder =
        ::fstatat(::dirfd(dir.get()), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    entries.push_back({std::move(*name), isFolder});
  }
  return entries;
}

}  // namespace domavex
