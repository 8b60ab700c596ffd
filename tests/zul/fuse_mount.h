// A file system image mounted through FUSE inside a test's own folder, as
// users keep files on them: an ext4 image served by fuse2fs, its requests
// logged, and a FAT image served by fusefat. Unmounted when it goes, also
// when the test failed.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace domavex::test {

class FuseMount {
 public:
  enum Kind { Ext4, Fat };

  // Why such a mount cannot be made on this machine, or nothing when it
  // can.
  static std::optional<std::string> Missing(Kind kind);

  // The image and its server's log in folder; the mount at folder/mnt.
  FuseMount(const std::filesystem::path& folder, Kind kind);
  FuseMount(const FuseMount&) = delete;
  FuseMount& operator=(const FuseMount&) = delete;
  ~FuseMount();

  bool Mounted() const { return mounted_; }
  const std::filesystem::path& Root() const { return root_; }
  // The requests the server was sent since the last call, one line each
  // as its debug log gives them (fuse2fs only).
  std::vector<std::string> Requests();

 private:
  std::filesystem::path root_;
  std::filesystem::path log_;
  pid_t server_ = -1;
  bool mounted_ = false;
  size_t read_ = 0;
};

}  // namespace domavex::test
