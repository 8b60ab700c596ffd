/*
 * Formats an image file and runs a FUSE server on it as a child process for as long as the object
 * lives. The constructor starts the server and polls until the kernel reports the mount; a failure
 * is recorded without throwing, so callers have to check Mounted() first. The destructor unmounts
 * before it waits for the server. Both of the server's output streams go to one log, which
 * Requests() reads on from where it last stopped.
 */
#include "fuse_mount.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "zul_runner.h"

namespace domavex::test {
namespace {

namespace fs = std::filesystem;

constexpr long kFuseMagic = 0x65735546;

bool Found(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

bool Quietly(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Starts the server in the foreground, its output to log.
pid_t Serve(const std::vector<std::string>& args, const fs::path& log) {
  const pid_t pid = ::fork();
  // The parent leaves here, also with -1 when the fork failed; only the child goes on to become
  // the server.
  if (pid != 0) return pid;
  const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(out, 1);
  ::dup2(out, 2);
  std::vector<char*> argv;
  // The pointers borrow from args, which has to stay unchanged until execvp replaces the process.
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

bool IsFuse(const fs::path& root) {
  struct statfs info {};
  return ::statfs(root.c_str(), &info) == 0 && info.f_type == kFuseMagic;
}

}  // namespace

std::optional<std::string> FuseMount::Missing(Kind kind) {
  if (::access("/dev/fuse", R_OK | W_OK) != 0) return "/dev/fuse is missing";
  const std::vector<const char*> tools =
      kind == Ext4 ? std::vector<const char*>{"fuse2fs", "mkfs.ext4", "fusermount3"}
                   : std::vector<const char*>{"fusefat", "mkfs.vfat", "fusermount3"};
  for (const char* tool : tools) {
    if (!Found(tool)) return std::string(tool) + " is missing";
  }
  return std::nullopt;
}

FuseMount::FuseMount(const fs::path& folder, Kind kind)
    : root_(folder / "mnt"), log_(folder / "server.log") {
  const fs::path image = folder / "image";
  fs::create_directory(root_);
  { std::ofstream(image).close(); }
  fs::resize_file(image, 64 << 20);
  const bool made = kind == Ext4 ? Quietly("mkfs.ext4 -q -F '" + image.string() + "'")
                                 : Quietly("mkfs.vfat -F 32 '" + image.string() + "'");
  if (!made) {
    ADD_FAILURE() << "the image could not be made";
    // server_ is still -1 here, so the destructor has nothing to unmount or wait for.
    return;
  }
  server_ = kind == Ext4 ? Serve({"fuse2fs", "-d", "-o", "fakeroot", image, root_}, log_)
                         : Serve({"fusefat", "-f", "-o", "rw+", image, root_}, log_);
  // The mount is there once the kernel says so, or never when the server
  // gave up.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!IsFuse(root_) && std::chrono::steady_clock::now() < deadline &&
         !EndsWithin(server_, std::chrono::milliseconds(20))) {
  }
  // Asked afresh, since the loop also ends at the deadline or when the server exits.
  mounted_ = IsFuse(root_);
  if (!mounted_) ADD_FAILURE() << "not mounted; the server said:\n" << ReadWhole(log_);
}

FuseMount::~FuseMount() {
  if (server_ < 0) return;
  if (mounted_ && !Quietly("fusermount3 -u '" + root_.string() + "'")) {
    ADD_FAILURE() << "the mount was busy; detached instead";
    Quietly("fusermount3 -u -z '" + root_.string() + "'");
  }
  // Killed if it outlasts the 20 seconds, as the waitpid below has no time limit.
  if (!EndsWithin(server_, std::chrono::seconds(20))) ::kill(server_, SIGKILL);
  ::waitpid(server_, nullptr, 0);
}

std::vector<std::string> FuseMount::Requests() {
  const std::string text = ReadWhole(log_);
  // With 500 bytes read before and 620 now, the last 120 are split; min keeps substr from throwing
  // if the log is shorter than read_.
  std::istringstream lines(text.substr(std::min(read_, text.size())));
  read_ = text.size();
  std::vector<std::string> requests;
  for (std::string line; std::getline(lines, line);) requests.push_back(line);
  return requests;
}

}  // namespace domavex::test
