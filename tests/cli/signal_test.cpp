// An end signal in the middle of a conversion: zul removes its temporary
// file and ends with 128 + the signal, leaving no target.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "zul_runner.h"

namespace domavex::test {
namespace {

namespace fs = std::filesystem;

// The temporary file, once zul has written into it.
bool HasWrittenTemporary(const fs::path& folder) {
  for (const auto& name : NamesIn(folder)) {
    if (name.starts_with(".zul-") && fs::file_size(folder / name) > 0) return true;
  }
  return false;
}

TEST(ZulSignals, EndSignalDuringAConversionLeavesNoTargetAndNoTemporaryFile) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    ScratchFolder folder;
    int feed[2];
    ASSERT_EQ(::pipe(feed), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(feed[0], 0);
      ::close(feed[1]);
      const int devNull = ::open("/dev/null", O_WRONLY);
      ::dup2(devNull, 2);
      if (::chdir(folder.Path().c_str()) != 0) ::_exit(126);
      ::execl(ZUL_PROGRAM, ZUL_PROGRAM, "encrypt", "-o", "ziel.zul", "-", nullptr);
      ::_exit(127);
    }
    ::close(feed[0]);
    // More than a block, so that some of it reaches the temporary file;
    // the pipe stays open, so the conversion is still going on.
    const std::string block(size_t{1} << 20, 'x');
    ASSERT_EQ(::write(feed[1], block.data(), block.size()), static_cast<ssize_t>(block.size()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!HasWrittenTemporary(folder.Path()) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(HasWrittenTemporary(folder.Path())) << "zul never started writing";
    ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(feed[1]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    EXPECT_TRUE(NamesIn(folder.Path()).empty());
  }
}

}  // namespace
}  // namespace domavex::test
