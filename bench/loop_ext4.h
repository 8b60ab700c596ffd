// A journaled ext4 of its own, with mkfs's and mount's default options,
// in an image file mounted through a loop device, for comparisons whose
// figures depend on the file system (removing files, above all): the
// benchmark's own folder may lie on one that discards freed blocks. Only
// root can mount it; elsewhere there is none, and the caller says so.
#pragma once

#include <filesystem>
#include <memory>
#include <utility>

namespace domavex::bench {

class LoopExt4 {
 public:
  // Mounted at folder / "ext4", its image beside it; nothing when it
  // cannot be made or mounted.
  static std::unique_ptr<LoopExt4> MountIn(const std::filesystem::path& folder);
  ~LoopExt4();
  LoopExt4(const LoopExt4&) = delete;
  LoopExt4& operator=(const LoopExt4&) = delete;
  const std::filesystem::path& Root() const { return root_; }

 private:
  LoopExt4(std::filesystem::path image, std::filesystem::path root)
      : image_(std::move(image)), root_(std::move(root)) {}
  std::filesystem::path image_;
  std::filesystem::path root_;
};

}  // namespace domavex::bench
