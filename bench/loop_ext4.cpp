/*
 * Makes an ext4 image and mounts it by running the system's own tools as child processes. MountIn
 * returns an object only once the mount stands, and its destructor unmounts it and deletes the
 * image.
 */
#include "loop_ext4.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace domavex::bench {
namespace {

namespace fs = std::filesystem;

constexpr uintmax_t kImageBytes = uintmax_t{1} << 30;

// argv run to its end, its output left out; whether it succeeded.
bool Succeeds(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::freopen("/dev/null", "w", stdout);
    ::execvp(args[0], args.data());
    // A tool that is not installed thus counts as one that failed.
    std::_Exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::unique_ptr<LoopExt4> LoopExt4::MountIn(const fs::path& folder) {
  if (::geteuid() != 0) return nullptr;
  const fs::path image = folder / "ext4.img";
  const fs::path root = folder / "ext4";
  // Left mounted by a run that was cut off.
  if (Succeeds({"mountpoint", "-q", root.string()})) Succeeds({"umount", root.string()});
  fs::remove(image);
  { std::ofstream(image).close(); }
  // Only the length is set; blocks are taken up as they are written.
  fs::resize_file(image, kImageBytes);
  fs::create_directories(root);
  if (!Succeeds({"mkfs.ext4", "-q", "-F", image.string()}) ||
      !Succeeds({"mount", "-o", "loop", image.string(), root.string()})) {
    fs::remove(image);
    return nullptr;
  }
  // make_unique cannot reach the private constructor.
  return std::unique_ptr<LoopExt4>(new LoopExt4(image, root));
}

LoopExt4::~LoopExt4() {
  Succeeds({"umount", root_.string()});
  // With an error_code, remove reports a failure without throwing out of the destructor.
  std::error_code ignored;
  fs::remove(image_, ignored);
}

}  // namespace domavex::bench
