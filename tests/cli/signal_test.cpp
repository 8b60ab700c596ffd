// End signals while zul runs: in the middle of a conversion it ends with
// 128 + the signal and leaves neither a target nor a temporary file; while
// a named pipe has no reader it ends at once; a signal ignored from the
// start (nohup, trap '') stays ignored.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "zul_runner.h"

namespace domavex::test {
namespace {

namespace fs = std::filesystem;

// Whether the process holds a file in folder open (its target, named or
// not, or its source).
bool HoldsOpen(pid_t pid, const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    std::error_code ignored;
    if (fs::read_symlink(entry.path(), ignored).string().starts_with(folder.string() + "/"))
      return true;
  }
  return false;
}

bool Asleep(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string line{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
  const size_t end = line.rfind(')');
  return end != std::string::npos && line.compare(end + 2, 1, "S") == 0;
}

TEST(ZulSignals, EndSignalDuringAConversionLeavesNoTargetAndNoTemporaryFile) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    TempFolder folder;
    ZulProcess zul(folder.Path(), {{"encrypt", "-o", "ziel.zul", "-"}, {}});
    // The pipe stays open, so the conversion is still going on.
    zul.FeedPastThePipe();
    EXPECT_TRUE(HoldsOpen(zul.Pid(), fs::canonical(folder.Path())));
    zul.Signal(signal);
    EXPECT_EQ(zul.Wait().status, 128 + signal);
    EXPECT_TRUE(NamesIn(folder.Path()).empty());
  }
}

TEST(ZulSignals, ANamedPipeThatNobodyReadsEndsAtOnce) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    TempFolder folder;
    WriteWhole(folder.Path("p.txt"), "Inhalt");
    ASSERT_EQ(::mkfifo(folder.Path("rohr").c_str(), 0600), 0);
    ZulProcess zul(folder.Path(), {{"encrypt", "-o", "rohr", "p.txt"}, {}});
    // With its source open and asleep, it waits for a reader of the pipe.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const fs::path real = fs::canonical(folder.Path());
    while (!(HoldsOpen(zul.Pid(), real) && Asleep(zul.Pid())) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(HoldsOpen(zul.Pid(), real) && Asleep(zul.Pid())) << "never seen waiting";
    zul.Signal(signal);
    ASSERT_TRUE(EndsWithin(zul.Pid(), std::chrono::seconds(10))) << "still waiting in the open";
    EXPECT_EQ(zul.Wait().status, 128 + signal);
    EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"p.txt", "rohr"}));
  }
}

TEST(ZulSignals, ASignalIgnoredFromTheStartStaysIgnored) {
  for (const int signal : {SIGHUP, SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    TempFolder folder;
    ZulRun run{{"encrypt", "-o", "ziel.zul", "-"}, {}};
    run.ignoredSignals = {signal};
    ZulProcess zul(folder.Path(), run);
    size_t fed = zul.FeedPastThePipe();
    zul.Signal(signal);
    fed += zul.FeedPastThePipe();
    const ZulResult result = zul.Wait();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(fs::file_size(folder.Path("ziel.zul")), fed + 80) << "the whole stream";
  }
}

}  // namespace
}  // namespace domavex::test
