// Sources that are no plain files: a named pipe, whose bytes are gone once
// read, and a file the kernel makes up as it is read, which says it is
// empty. Each is converted whole, and told for what it is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "zul_runner.h"

namespace domavex::test {
namespace {

namespace fs = std::filesystem;

TEST(ZulSourceKinds, ANamedPipeWithRemoveIsConvertedAndToldThatItKeepsNothing) {
  TempFolder folder;
  const fs::path pipe = folder.Path("rohr");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string plain = "durch die Pipe\n";
  // The writer waits at the open until zul opens the pipe to read it.
  std::thread writer([&] {
    const int fd = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    EXPECT_EQ(::write(fd, plain.data(), plain.size()), static_cast<ssize_t>(plain.size()));
    ::close(fd);
  });
  const ZulResult result = RunZul(folder.Path(), {{"encrypt", "--remove", "rohr"}, std::nullopt});
  writer.join();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "zul: rohr: converted, but not removed: a named pipe keeps no bytes of its own; what "
            "it passed on is in the target\n");
  EXPECT_EQ(ReadWhole(folder.Path("rohr.zul")), Encrypted(plain, 2, 0, 1, 1));
  EXPECT_TRUE(fs::exists(pipe));
}

// /proc/version says it is empty and gives a line; it does not change.
TEST(ZulSourceKinds, AFileTheKernelMakesUpIsConvertedWhole) {
  if (!fs::exists("/proc/version")) GTEST_SKIP() << "no /proc here";
  TempFolder folder;
  const std::string plain = ReadWhole("/proc/version");
  ASSERT_FALSE(plain.empty());
  const ZulResult result =
      RunZul(folder.Path(), {{"encrypt", "-o", "version.zul", "/proc/version"}, std::nullopt});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ReadWhole(folder.Path("version.zul")), Encrypted(plain, 2, 0, 1, 1));
}

}  // namespace
}  // namespace domavex::test
