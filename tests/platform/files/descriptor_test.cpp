/*
 * Checks how file status, raw reads and writes, and descriptor ownership behave against real
 * kernel objects: files in a temporary folder, a FIFO, a socket, a device and pipes. The pipe
 * tests share a small owner of both ends, opened non-blocking so that a full or empty pipe shows
 * up as EAGAIN instead of a hang. Writes to a full pipe go through a wait object that drains the
 * read end from within its callback, so one thread plays both sides. The interrupted read needs a
 * second thread, and the test steps it by polling the kernel's view of that thread.
 */
#include "platform/files/descriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

namespace domavex {
namespace {

TEST(FileStatus, KindAndIdentityOfEachSortOfFile) {
  test::TempFolder dir;
  test::WriteBytes(dir.Path("datei"), test::Bytes(3, 1));
  ASSERT_EQ(::link(dir.Path("datei").c_str(), dir.Path("zweiter_name").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.Path("rohr").c_str(), 0600), 0);
  // Binding creates the socket's name in the folder, and the name outlives the closed descriptor,
  // so its status can still be asked for.
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts zeroed and the copy stops one byte short, so the path stays
  // null-terminated.
  dir.Path("dose").string().copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(socket);
  struct Case {
    std::string path;
    FileKind kind;
  };
  const Case cases[] = {{dir.Path("datei"), FileKind::Regular},
                        {dir.Path(""), FileKind::Directory},
                        {dir.Path("rohr"), FileKind::Pipe},
                        {dir.Path("dose"), FileKind::Socket},
                        {"/dev/null", FileKind::CharacterDevice}};
  for (const Case& c : cases) {
    const auto status = StatusOfPath(c.path);
    ASSERT_TRUE(status) << c.path;
    EXPECT_EQ(status->kind, c.kind) << c.path;
    // Of these kinds a regular file alone is expected not to wait; the directory and the device
    // count as waiting without being streams.
    EXPECT_EQ(MayWait(*status), c.kind != FileKind::Regular) << c.path;
    EXPECT_EQ(status->IsStream(), c.kind == FileKind::Pipe || c.kind == FileKind::Socket);
  }
  EXPECT_EQ(StatusOfPath(dir.Path("datei"))->size, 3);
  // The hard link made above is the second name, hence two links and one shared identity.
  EXPECT_EQ(StatusOfPath(dir.Path("datei"))->links, 2u);
  EXPECT_EQ(StatusOfPath(dir.Path("datei"))->identity,
            StatusOfPath(dir.Path("zweiter_name"))->identity);
  int error = 0;
  EXPECT_EQ(StatusOfPath(dir.Path("fehlt"), &error), std::nullopt);
  EXPECT_EQ(error, ENOENT);
}

// Owns both ends; an end at -1 is not open, and the destructor passes over it.
struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) read = fds[0], write = fds[1];
  }
  ~Pipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
};

// A wait that empties the pipe the given number of times, then gives up.
struct Draining final : FileWait {
  Draining(int fd, int drains) : readEnd(fd), times(drains) {}
  int readEnd;
  int times;
  int waits = 0;
  bool Wait(const FileReadiness& readiness) override {
    EXPECT_TRUE(readiness.forWriting);
    ++waits;
    if (waits > times) return false;
    std::vector<uint8_t> sink(1 << 16);
    // Ends when the emptied pipe answers EAGAIN; with a blocking read end this would hang, as the
    // write end is still open.
    while (::read(readEnd, sink.data(), sink.size()) > 0) {
    }
    return true;
  }
};

// A pipe that takes nothing more is up to the wait: without one the write
// fails, a wait that gives up stops it, one that makes room lets it finish.
TEST(WriteAll, AFullPipeWaitsThroughTheWait) {
  // 1 MiB is 16 times the usual 64 KiB pipe capacity, so the write must wait repeatedly, yet far
  // fewer than 100 times.
  const std::vector<uint8_t> bytes(size_t{1} << 20, 7);
  // -1 stands for no wait at all, 0 for one that gives up on its first call.
  for (const int drains : {-1, 0, 100}) {
    SCOPED_TRACE(drains);
    Pipe pipe;
    ASSERT_GE(pipe.write, 0);
    Draining wait(pipe.read, drains);
    const Transfer write =
        WriteAll(pipe.write, bytes.data(), bytes.size(), drains < 0 ? nullptr : &wait);
    if (drains < 0) {
      EXPECT_EQ(write.error, EAGAIN);
      EXPECT_GT(write.bytes, 0u);
      EXPECT_LT(write.bytes, bytes.size());
    } else if (drains == 0) {
      EXPECT_EQ(write.error, kWaitGaveUp);
      EXPECT_EQ(wait.waits, 1);
    } else {
      EXPECT_EQ(write.error, 0);
      EXPECT_EQ(write.bytes, bytes.size());
    }
  }
}

TEST(ReadSome, NothingReadyIsEagainAndTheEndIsNoBytes) {
  Pipe pipe;
  ASSERT_GE(pipe.read, 0);
  uint8_t buffer[8];
  EXPECT_EQ(ReadSome(pipe.read, buffer, sizeof buffer).error, EAGAIN);
  ASSERT_EQ(::write(pipe.write, "abc", 3), 3);
  const Transfer read = ReadSome(pipe.read, buffer, sizeof buffer);
  EXPECT_EQ(read.bytes, 3u);
  EXPECT_EQ(read.error, 0);
  ::close(pipe.write);
  // Keeps the destructor from closing the number a second time, when it might already belong to
  // another file.
  pipe.write = -1;
  const Transfer end = ReadSome(pipe.read, buffer, sizeof buffer);
  EXPECT_EQ(end.bytes, 0u);
  EXPECT_EQ(end.error, 0);
}

// How often the test's signal handler ran: a handler reaches nothing else.
std::atomic<int>& Interruptions() {
  static std::atomic<int> count{0};
  return count;
}

// Whether the thread sleeps in a read, by the kernel's word.
bool InRead(pid_t thread) {
  // The first field is the number of the system call the thread is blocked in; a running thread
  // shows a word instead, which never matches.
  std::ifstream syscall("/proc/self/task/" + std::to_string(thread) + "/syscall");
  std::string number;
  syscall >> number;
  return number == std::to_string(SYS_read);
}

// Polls every millisecond and turns a condition that stays false for 30 seconds into a failure
// instead of a hang.
bool WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A signal whose handler does not ask for restarts breaks into a read that
// waits: the read is made again, and gives what comes after.
TEST(ReadSome, ASignalInTheMiddleIsNoFailure) {
  Pipe pipe;
  ASSERT_GE(pipe.read, 0);
  ASSERT_EQ(::fcntl(pipe.read, F_SETFL, 0), 0);  // waiting
  // Zeroed flags leave out SA_RESTART, so the kernel ends the read with EINTR rather than resuming
  // it.
  struct sigaction action {};
  action.sa_handler = [](int) { ++Interruptions(); };
  struct sigaction old {};
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &old), 0);
  std::atomic<pid_t> reader{0};
  std::atomic<bool> done{false};
  // Not atomic: the thread writes it, and the test looks at it after the join.
  Transfer read;
  uint8_t buffer[8];
  std::thread thread([&] {
    // The path under /proc takes the kernel's thread id, not the pthread handle; 0 means not yet
    // stored.
    reader = static_cast<pid_t>(::syscall(SYS_gettid));
    read = ReadSome(pipe.read, buffer, sizeof buffer);
    done = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return reader != 0 && InRead(reader); }));
  // The count lasts for the whole process, so the test looks for a rise, not for a fixed value.
  const int before = Interruptions();
  ::pthread_kill(thread.native_handle(), SIGUSR1);
  ASSERT_TRUE(WaitUntil([&] { return Interruptions() > before; })) << "the signal came";
  // Back in the read, or out of it with the signal's error.
  ASSERT_TRUE(WaitUntil([&] { return done || InRead(reader); }));
  ASSERT_EQ(::write(pipe.write, "x", 1), 1);
  thread.join();
  ::sigaction(SIGUSR1, &old, nullptr);
  EXPECT_EQ(read.error, 0);
  EXPECT_EQ(read.bytes, 1u);
}

TEST(Descriptor, ClosesWhatItOwnsAndLetsBorrowedOnesBe) {
  Pipe pipe;
  ASSERT_GE(pipe.read, 0);
  Descriptor::Borrowed(pipe.read).Close();
  EXPECT_EQ(::fcntl(pipe.read, F_GETFD), FD_CLOEXEC) << "borrowed: still open";
  const int owned = ::dup(pipe.read);
  { const Descriptor gone = Descriptor::Owned(owned); }
  // F_GETFD fails on a number that is not open, so -1 shows the close.
  EXPECT_EQ(::fcntl(owned, F_GETFD), -1) << "owned: closed with its owner";
}

}  // namespace
}  // namespace domavex
