// End signals while zul runs: in the middle of a conversion it ends with
// 128 + the signal and leaves neither a target nor a temporary file; while
// a named pipe has no reader, or a reader that takes no more, it ends at
// once; a signal ignored from the start (nohup, trap '') stays ignored.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "zul_runner.h"

namespace domavex::test {
namespace {

namespace fs = std::filesystem;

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
    const fs::path real = fs::canonical(folder.Path());
    ASSERT_TRUE(WaitUntil([&] { return HoldsOpen(zul.Pid(), real) && Asleep(zul.Pid()); }))
        << "never seen waiting";
    zul.Signal(signal);
    ASSERT_TRUE(EndsWithin(zul.Pid(), std::chrono::seconds(10))) << "still waiting in the open";
    EXPECT_EQ(zul.Wait().status, 128 + signal);
    EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"p.txt", "rohr"}));
  }
}

// A large file's writer waits for a pipe that takes no more, while the
// reader threads have filled the ring ahead of it: the signal still ends
// the run at once, and the pipe holds the start of the encryption.
TEST(ZulSignals, ALargeFileIntoAPipeThatIsNotReadEndsAtOnce) {
  TempFolder sources;
  WriteWhole(sources.Path("gross"), LargePlain());
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    TempFolder folder;
    ASSERT_EQ(::mkfifo(folder.Path("rohr").c_str(), 0600), 0);
    const int reader = ::open(folder.Path("rohr").c_str(), O_RDONLY | O_NONBLOCK);
    ZulProcess zul(folder.Path(), {{"encrypt", "-o", "rohr", sources.Path("gross")}, {}});
    const int holds = ::fcntl(reader, F_GETPIPE_SZ);
    EXPECT_TRUE(WaitUntil([&] {
      int queued = 0;
      return ::ioctl(reader, FIONREAD, &queued) == 0 && queued >= holds && Asleep(zul.Pid());
    })) << "the pipe is full and zul waits";
    zul.Signal(signal);
    ASSERT_TRUE(EndsWithin(zul.Pid(), std::chrono::seconds(10))) << "still waiting for the pipe";
    EXPECT_EQ(zul.Wait().status, 128 + signal);
    std::string piped(size_t{1} << 20, '\0');
    const ssize_t got = ::read(reader, piped.data(), piped.size());
    ::close(reader);
    ASSERT_GT(got, 80);
    piped.resize(static_cast<size_t>(got));
    EXPECT_EQ(piped, Encrypted(LargePlain().substr(0, piped.size() - 80), 2, 0, 1, 1));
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
