#include "zul/mirror_folders.h"

#include <cerrno>

#include "platform/files/file_permissions.h"
#include "platform/files/stream_files.h"
#include "platform/messages/messages.h"
#include "zul/name_quoting.h"
#include "zul/target_names.h"

namespace domavex::zul {
namespace {

constexpr uint32_t kOwnerAll = 0700;

}  // namespace

Failure CannotCreate(const std::string& target, int error) {
  return {TranslatedFormat("cannot create %s: %s", Quoted(target), ErrorText(error))};
}

std::shared_ptr<MirrorTimes> MirrorFolders::TimesFor(const Folder& source, const std::string& shown,
                                                     bool made) const {
  if (!made) return nullptr;  // an existing folder is used as it is
  return std::make_shared<MirrorTimes>(invocation_.output, invocation_.failed, source.Status(),
                                       shown);
}

// A new folder gets its source's permission bits less the umask, and the
// source's access list narrowed to them. Until every job is done with it,
// the owner may write, search and read it whatever the source allows.
std::optional<Failure> MirrorFolders::Make(int parent, const std::string& name,
                                           const std::string& shown, const Folder& source,
                                           uint32_t folderNumber, const std::string& mirrorRoot,
                                           Folder& made, bool& isNew) {
  const uint32_t mode = source.Status().mode & kPermissionBits;
  if (const int error = made.Make(parent, name, mode, invocation_.options.remove, isNew)) {
    return CannotCreate(shown, error == EEXIST ? ENOTDIR : error);
  }
  // A folder whose claims went (reached again by another way) takes no
  // more targets: they could replace what the invocation read or made there.
  if (invocation_.claims.Forgotten(made.Status().identity)) {
    return Failure{TranslatedFormat("%s is a folder this run is done with: its files are left out",
                                    Quoted(shown))};
  }
  TakesTargets(made.Status().identity);
  if (!isNew) return std::nullopt;  // an existing folder is used as it is
  const uint32_t present = made.Status().mode & kPermissionBits;
  if ((present & kOwnerAll) != kOwnerAll) {
    if (const int error = made.SetMode(present | kOwnerAll)) return CannotCreate(shown, error);
    modes_.push_back({folderNumber, mirrorRoot, made.Status().identity, present});
  }
  if (const int error = made.LimitAccessTo(source)) return CannotCreate(shown, error);
  return std::nullopt;
}

void MirrorFolders::Finish() {
  for (auto mode = modes_.rbegin(); mode != modes_.rend(); ++mode) {
    const auto chain = invocation_.claims.FolderChain(mode->folder);
    std::string shown = mode->mirror;
    Folder folder;
    int error = folder.Open(kWorkingFolder, mode->mirror, true);
    for (size_t i = 1; error == 0 && i < chain.size(); ++i) {
      Folder inner;
      error = inner.Open(folder.Fd(), chain[i], false);
      folder = std::move(inner);
      shown = Joined(shown, chain[i]);
    }
    if (error == 0 && folder.Status().identity != mode->identity) error = ESTALE;
    if (error == 0) error = folder.SetMode(mode->mode);
    if (error != 0) {
      invocation_.failed = true;
      invocation_.output.Failure(Quoted(shown),
                                 TranslatedFormat("cannot set its mode: %s", ErrorText(error)));
    }
  }
}

}  // namespace domavex::zul
