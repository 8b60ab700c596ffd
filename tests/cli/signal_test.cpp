// An end signal in the middle of a conversion: zul ends with 128 + the
// signal and leaves neither a target nor a temporary file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "zul_runner.h"

namespace domavex::test {
namespace {

namespace fs = std::filesystem;

// Whether the process holds a file in folder open (its target, named or not).
bool WritesInto(pid_t pid, const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    std::error_code ignored;
    if (fs::read_symlink(entry.path(), ignored).string().starts_with(folder.string() + "/"))
      return true;
  }
  return false;
}

TEST(ZulSignals, EndSignalDuringAConversionLeavesNoTargetAndNoTemporaryFile) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    TempFolder folder;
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
    // Once the pipe has taken more than it holds plus a few blocks, zul has
    // read and written some of it; the pipe stays open, so the conversion
    // is still going on.
    const size_t holds = static_cast<size_t>(::fcntl(feed[1], F_GETPIPE_SZ));
    const std::string bytes(holds + (size_t{1} << 20), 'x');
    ASSERT_EQ(::write(feed[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    EXPECT_TRUE(WritesInto(pid, fs::canonical(folder.Path())));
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
