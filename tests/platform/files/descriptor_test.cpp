/*
 * Checks file status, partial transfers and descriptor ownership against real files, pipes and
 * sockets. Both ends of a pipe live in the same thread, so they are non-blocking, and the wait
 * handed to WriteAll empties the read end itself to let the writing go on. Transfers report the
 * bytes moved and an error number side by side, and the tests look at both, because a failed write
 * may still have moved part of its data.
 */
#include "platform/files/descriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "support/temp_folder.h"

namespace domavex {
namespace {

TEST(FileStatus, KindAndIdentityOfEachSortOfFile) {
  test::TempFolder dir;
  test::WriteBytes(dir.Path("datei"), test::Bytes(3, 1));
  // The second name gives the file a link count of 2 and must lead to the same identity.
  ASSERT_EQ(::link(dir.Path("datei").c_str(), dir.Path("zweiter_name").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.Path("rohr").c_str(), 0600), 0);
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  dir.Path("dose").string().copy(address.sun_path, sizeof address.sun_path - 1);
  // Binding creates the socket's name in the folder. The name outlives the close, so its status
  // can still be read.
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
    // Waiting and being a stream are separate questions: /dev/null may wait but is no stream, and
    // a directory counts as one that may wait.
    EXPECT_EQ(MayWait(*status), c.kind != FileKind::Regular) << c.path;
    EXPECT_EQ(status->IsStream(), c.kind == FileKind::Pipe || c.kind == FileKind::Socket);
  }
  EXPECT_EQ(StatusOfPath(dir.Path("datei"))->size, 3);
  EXPECT_EQ(StatusOfPath(dir.Path("datei"))->links, 2u);
  EXPECT_EQ(StatusOfPath(dir.Path("datei"))->identity,
            StatusOfPath(dir.Path("zweiter_name"))->identity);
  int error = 0;
  EXPECT_EQ(StatusOfPath(dir.Path("fehlt"), &error), std::nullopt);
  EXPECT_EQ(error, ENOENT);
}

// Non-blocking, so that a full or empty pipe answers EAGAIN instead of hanging the test. Ends stay
// -1 if the pipe could not be made. A test that closes an end itself sets it to -1, or the
// destructor would close that number again.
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
    // With times at 0 the very first wait gives up; otherwise true tells the writer to try again.
    if (waits > times) return false;
    std::vector<uint8_t> sink(1 << 16);
    // Ends when the emptied pipe answers with -1, not at an end of file, since the write end is
    // still open.
    while (::read(readEnd, sink.data(), sink.size()) > 0) {
    }
    return true;
  }
};

// A pipe that takes nothing more is up to the wait: without one the write
// fails, a wait that gives up stops it, one that makes room lets it finish.
TEST(WriteAll, AFullPipeWaitsThroughTheWait) {
  // One MiB is far more than the 64 KiB a Linux pipe holds by default, so the write has to stop
  // several times, and 100 drains are more than enough to finish it.
  const std::vector<uint8_t> bytes(size_t{1} << 20, 7);
  // -1 stands for no wait at all.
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

// Zero bytes mean two things, and only the error tells them apart: EAGAIN while a writer may still
// send, 0 once the write end is closed.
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
  pipe.write = -1;
  const Transfer end = ReadSome(pipe.read, buffer, sizeof buffer);
  EXPECT_EQ(end.bytes, 0u);
  EXPECT_EQ(end.error, 0);
}

TEST(Descriptor, ClosesWhatItOwnsAndLetsBorrowedOnesBe) {
  Pipe pipe;
  ASSERT_GE(pipe.read, 0);
  Descriptor::Borrowed(pipe.read).Close();
  // The pipe was made with O_CLOEXEC, so an open descriptor answers with exactly this flag and a
  // closed one with -1.
  EXPECT_EQ(::fcntl(pipe.read, F_GETFD), FD_CLOEXEC) << "borrowed: still open";
  // A duplicate has its own number, so closing it leaves the pipe's read end to its destructor.
  const int owned = ::dup(pipe.read);
  { const Descriptor gone = Descriptor::Owned(owned); }
  EXPECT_EQ(::fcntl(owned, F_GETFD), -1) << "owned: closed with its owner";
}

}  // namespace
}  // namespace domavex
