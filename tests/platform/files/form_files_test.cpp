#include "platform/files/form_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <future>

#include "platform/files/file_permissions.h"
#include "support/other_terminal.h"
#include "support/temp_folder.h"

namespace domavex {
namespace {

using test::Bytes;

int CodeOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const RunTimeError& error) {
    return error.code;
  }
  return 0;
}

TEST(RunTimeErrorCode, FullDiskIs101AndOtherNumbersPassThrough) {
  struct Case {
    int errnoValue;
    int code;
  };
  for (const Case& c : {Case{ENOSPC, 101}, Case{EDQUOT, 101}, Case{EFBIG, 101}, Case{ENOENT, 2},
                        Case{EACCES, 13}, Case{EISDIR, 21}, Case{EIO, 5}}) {
    EXPECT_EQ(RunTimeErrorCode(c.errnoValue), c.code) << c.errnoValue;
  }
}

TEST(InputFile, GuardedOpenLeavesTheErrorNumber) {
  test::TempFolder dir;
  test::WriteBytes(dir.Path("da"), {1});
  struct Case {
    Text name;
    bool opens;
    int code;
  };
  const Case cases[] = {
      {dir.Name("da"), true, 0},
      {dir.Name("fehlt"), false, 2},
      {dir.Name("fehlt/da"), false, 2},
      {dir.Name(""), false, 21},
  };
  for (const Case& c : cases) {
    InputFile file;
    IoResult result;
    EXPECT_EQ(file.OpenGuarded(c.name, result), c.opens) << c.name;
    EXPECT_EQ(result.Take(), c.code) << c.name;
    EXPECT_EQ(result.Take(), 0) << "taking clears it";
    EXPECT_EQ(CodeOf([&] {
                InputFile unguarded;
                unguarded.Open(c.name);
              }),
              c.code)
        << c.name;
  }
}

// Root reads every file, so the open is tried by a child that gives root
// up first; its exit code carries the error number.
int GuardedOpenCodeAsNobody(const Text& name) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(255);
    InputFile file;
    IoResult result;
    ::_exit(file.OpenGuarded(name, result) ? 0 : result.Take());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InputFile, RefusedReadIs13) {
  test::TempFolder dir;
  test::WriteBytes(dir.Path("gesperrt"), {1});
  namespace fs = std::filesystem;
  fs::permissions(dir.Path("gesperrt").parent_path(),
                  fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(dir.Path("gesperrt"), fs::perms::none);
  EXPECT_EQ(GuardedOpenCodeAsNobody(dir.Name("gesperrt")), 13);
}

TEST(InputFile, ReadPastTheEndIs100) {
  test::TempFolder dir;
  test::WriteBytes(dir.Path("kurz"), Bytes(79, 7));
  InputFile file;
  file.Open(dir.Name("kurz"));
  Bytes buffer(80);
  EXPECT_FALSE(file.AtEnd());
  EXPECT_EQ(CodeOf([&] { file.ReadExact(buffer.data(), 80); }), 100);
  EXPECT_TRUE(file.AtEnd());
  EXPECT_EQ(file.Read(buffer.data(), 80), 0u);
}

TEST(OutputFile, CreateFailuresCarryTheSystemNumber) {
  test::TempFolder dir;
  EXPECT_EQ(CodeOf([&] {
              OutputFile f;
              f.Create(dir.Name("fehlt/neu"), kReadWriteBits);
            }),
            2);
  EXPECT_EQ(CodeOf([&] {
              OutputFile f;
              f.Create(dir.Name(""), kReadWriteBits);
            }),
            21);
}

TEST(OutputFile, FullDiskIs101) {
  OutputFile file;
  file.Create("/dev/full", kReadWriteBits);
  const Bytes bytes(10, 1);
  file.Write(bytes.data(), bytes.size());
  EXPECT_EQ(CodeOf([&] { file.Close(); }), 101);
  EXPECT_FALSE(file.IsOpen());
}

// Bytes written and bytes filled in place come out in order, across
// block boundaries, and an existing file is cut first.
TEST(OutputFile, WriteAndFillInPlaceKeepTheOrder) {
  test::TempFolder dir;
  test::WriteBytes(dir.Path("ziel"), Bytes(3 * kBlockSize, 0xAA));
  const Bytes data = test::RandomBytes(2 * kBlockSize + 123, 11);
  OutputFile file;
  file.Create(dir.Name("ziel"), kReadWriteBits);
  file.Write(data.data(), 80);
  size_t done = 80;
  while (done < data.size()) {
    const size_t take = std::min({file.Room(), data.size() - done, size_t{300'000}});
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(done), take, file.FirstFreeByte());
    file.Commit(take);
    done += take;
  }
  file.Close();
  EXPECT_EQ(test::ReadBytes(dir.Path("ziel")), data);
}

int64_t AllocatedBytes(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return static_cast<int64_t>(st.st_blocks) * 512;
}

bool FileSystemReserves(const std::filesystem::path& probe) {
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  const bool reserves = fd >= 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 4096) == 0;
  if (fd >= 0) ::close(fd);
  std::filesystem::remove(probe);
  return reserves;
}

// Space is reserved ahead of the writes where the file system allows it;
// whichever way the file is closed, what is left past its end is given
// back and the bytes written stay as they are.
TEST(OutputFile, ReservedSpacePastTheEndIsGivenBack) {
  test::TempFolder dir;
  const Bytes data = test::RandomBytes(kBlockSize + 10, 12);
  const bool reserves = FileSystemReserves(dir.Path("probe"));
  for (const bool closedByDestructor : {false, true}) {
    const auto path = dir.Path(closedByDestructor ? "abgebrochen" : "geschlossen");
    {
      OutputFile file;
      file.Create(path.string(), kReadWriteBits);
      file.Write(data.data(), data.size());
      if (reserves) {
        EXPECT_GE(AllocatedBytes(path), OutputFile::kReserveStep) << path;
      }
      if (!closedByDestructor) file.Close();
    }
    EXPECT_EQ(test::ReadBytes(path), data) << path;
    EXPECT_LT(AllocatedBytes(path), static_cast<int64_t>(data.size()) + 65536) << path;
  }
}

// The file size limit stops the writes at 1 MiB: the failing write is
// reported as a full disk, the bytes before it stay, and the space
// reserved past them is given back all the same.
TEST(OutputFile, WriteStoppedByTheSizeLimitIs101AndGivesBackTheReserve) {
  test::TempFolder dir;
  const auto path = dir.Path("begrenzt");
  const Bytes data = test::RandomBytes(8 * kBlockSize, 14);
  constexpr rlim_t kLimit = 4 * kBlockSize;
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < kLimit)
    GTEST_SKIP() << "lower hard limit";
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = kLimit;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  OutputFile file;
  file.Create(path.string(), kReadWriteBits);
  const int code = CodeOf([&] { file.Write(data.data(), data.size()); });
  file.Close();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(code, 101);
  EXPECT_EQ(test::ReadBytes(path), Bytes(data.begin(), data.begin() + kLimit));
  EXPECT_LT(AllocatedBytes(path), static_cast<int64_t>(kLimit) + 65536);
}

// A target that is no regular file gets no reservation and no cut.
TEST(OutputFile, DeviceTargetTakesTheBytes) {
  OutputFile file;
  file.Create("/dev/null", kReadWriteBits);
  const Bytes bytes(3 * kBlockSize, 7);
  file.Write(bytes.data(), bytes.size());
  EXPECT_NO_THROW(file.Close());
  EXPECT_FALSE(file.IsOpen());
}

// The tests run under C: names are UTF-8 there, as under C.UTF-8.
TEST(Files, NamesAreOpenedUnderTheirUtf8Spelling) {
  test::TempFolder dir;
  test::WriteBytes(dir.Path("Größe.txt"), Bytes(5, 1));
  const Text name = dir.Name("") + Text("Größe.txt"_cp);
  InputFile file;
  IoResult result;
  EXPECT_TRUE(file.OpenGuarded(name, result));
  EXPECT_EQ(FileSizeOf(name), 5);
  EXPECT_EQ(SystemFileName(Text("Größe"_cp)), "Größe");
}

// A name read from a folder comes back in code page 437 only when it would
// be opened under the same UTF-8 spelling again.
TEST(Files, NamesFromTheFolderAreTakenOnlyWhereTheyComeBackTheSame) {
  struct Case {
    std::string utf8;
    std::optional<Text> name;
  };
  const Case cases[] = {
      {"brief.txt", Text("brief.txt")},
      {"Größe ½", Text("Größe ½"_cp)},
      {"Gr€.txt", std::nullopt},  // not in code page 437
      {"a\xFF"
       "b",
       std::nullopt},                    // not UTF-8
      {"\xC1\x81", std::nullopt},        // an overlong "A": as "A" it names another file
      {"\xE0\x83\x84", std::nullopt},    // an overlong "Ä"
      {"\u2302", std::nullopt},          // the glyph of byte 0x7F, not a character of the file name
      {"\u263A", std::nullopt},          // the glyph of byte 0x01
      {"tab\there", Text("tab\there")},  // the folder listing leaves such names out
      {"", Text()},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.utf8);
    EXPECT_EQ(FileNameFromSystem(k.utf8), k.name);
    if (k.name) {
      EXPECT_EQ(SystemFileName(*k.name), k.utf8);
    }
  }
}

// Runs the open on another thread; if it still waits after two seconds, the
// other end of the pipe is opened to set it free, and the test fails.
bool ReturnsAtOnce(const std::filesystem::path& pipe, int otherEnd,
                   const std::function<void()>& open) {
  auto done = std::async(std::launch::async, open);
  if (done.wait_for(std::chrono::seconds(2)) == std::future_status::ready) return true;
  const int fd = ::open(pipe.c_str(), otherEnd | O_NONBLOCK);
  done.wait();
  if (fd >= 0) ::close(fd);
  return false;
}

// A named pipe or a socket cannot be read from its start twice, as the form
// tests the source and the run opens it again: refused, without an open
// that would set a waiting writer going. A pipe as target with nobody at
// the other end fails at once rather than waiting for a reader.
TEST(Files, StreamsAreRefusedAsSourcesAndPipeTargetsDoNotWait) {
  test::TempFolder dir;
  const auto pipe = dir.Path("rohr");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(socket, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir.Path("dose").string();
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  for (const char* name : {"rohr", "dose"}) {
    IoResult result;
    InputFile guarded;
    EXPECT_TRUE(
        ReturnsAtOnce(pipe, O_WRONLY, [&] { guarded.OpenGuarded(dir.Name(name), result); }));
    EXPECT_FALSE(guarded.IsOpen()) << name;
    EXPECT_EQ(result.Take(), ESPIPE) << name;
    EXPECT_EQ(CodeOf([&] {
                InputFile unguarded;
                unguarded.Open(dir.Name(name));
              }),
              ESPIPE)
        << name;
  }
  ::close(socket);
  int code = 0;
  EXPECT_TRUE(ReturnsAtOnce(pipe, O_RDONLY, [&] {
    code = CodeOf([&] {
      OutputFile target;
      target.Create(dir.Name("rohr"), kReadWriteBits);
    });
  }));
  EXPECT_EQ(code, ENXIO) << "no reader";
}

// Records each wait and answers as told; it may feed the file meanwhile.
class RecordedWait final : public FileWait {
 public:
  std::vector<FileReadiness> asked;
  std::function<bool()> answer = [] { return false; };
  bool Wait(const FileReadiness& readiness) override {
    asked.push_back(readiness);
    return answer();
  }
};

TEST(InputFile, AnIdleDeviceWaitsThroughTheGivenWaitAndGivesUpWithIt) {
  test::OtherTerminal other;
  if (other.Name().empty()) GTEST_SKIP() << "no pseudo-terminals here";
  other.Type("abc\n");
  InputFile file;
  file.Open(other.Name());
  uint8_t bytes[100];
  EXPECT_EQ(file.Read(bytes, sizeof bytes), 4u) << "what it holds, no wait";
  EXPECT_EQ(file.Read(bytes, sizeof bytes), 0u) << "without a wait it holds nothing";
  RecordedWait wait;
  file.WaitThrough(&wait);
  EXPECT_EQ(file.Read(bytes, sizeof bytes), 0u);
  ASSERT_EQ(wait.asked.size(), 1u) << "given up at the first wait";
  EXPECT_FALSE(wait.asked[0].forWriting);
  wait.answer = [&] {
    other.Type("de\n");
    return true;
  };
  EXPECT_EQ(file.Read(bytes, sizeof bytes), 3u) << "what came during the wait";
  EXPECT_EQ(std::string(bytes, bytes + 3), "de\n");
}

// A pipe whose reader reads nothing: what it does not take when the wait
// gives up is dropped, and Commit says how much of its bytes it took;
// without a wait, the full pipe is a failed write.
TEST(OutputFile, AFullPipeWaitsThroughTheGivenWaitAndTellsWhatItTook) {
  test::TempFolder dir;
  const auto pipe = dir.Path("rohr");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  OutputFile file;
  file.Create(dir.Name("rohr"), kReadWriteBits);
  RecordedWait wait;
  file.WaitThrough(&wait);
  const Bytes header(80, 0x5A);
  file.Write(header.data(), header.size());
  const Bytes data = test::RandomBytes(file.Room(), 15);
  std::copy(data.begin(), data.end(), file.FirstFreeByte());
  const size_t taken = file.Commit(data.size());
  ASSERT_EQ(wait.asked.size(), 1u);
  EXPECT_TRUE(wait.asked[0].forWriting);
  Bytes inPipe(2 * kBlockSize);
  const ssize_t got = ::read(reader, inPipe.data(), inPipe.size());
  ASSERT_GT(got, 80);
  inPipe.resize(static_cast<size_t>(got));
  EXPECT_EQ(taken, inPipe.size() - 80);
  Bytes expected = header;
  expected.insert(expected.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(taken));
  EXPECT_EQ(inPipe, expected);
  file.WaitThrough(nullptr);
  const Bytes more(2 * 65536, 1);
  file.Write(more.data(), more.size());
  EXPECT_EQ(CodeOf([&] { file.Flush(); }), EAGAIN);
  file.Close();
  ::close(reader);
}

// The data of a target that has lost its last name is gone: its close
// fails as a missing file. A new name keeps it.
TEST(OutputFile, ClosingATargetWithoutANameIs2) {
  test::TempFolder dir;
  OutputFile removed;
  removed.Create(dir.Name("weg"), kReadWriteBits);
  removed.Write(reinterpret_cast<const uint8_t*>("abc"), 3);
  std::filesystem::remove(dir.Path("weg"));
  EXPECT_EQ(CodeOf([&] { removed.Close(); }), ENOENT);
  EXPECT_FALSE(removed.IsOpen());
  OutputFile renamed;
  renamed.Create(dir.Name("alt"), kReadWriteBits);
  renamed.Write(reinterpret_cast<const uint8_t*>("abc"), 3);
  std::filesystem::rename(dir.Path("alt"), dir.Path("neu"));
  EXPECT_NO_THROW(renamed.Close());
  EXPECT_EQ(test::ReadBytes(dir.Path("neu")), Bytes({'a', 'b', 'c'}));
}

TEST(Files, IdentityFollowsLinksAndOtherPaths) {
  test::TempFolder dir;
  test::WriteBytes(dir.Path("eins"), {1});
  test::WriteBytes(dir.Path("zwei"), {1});
  std::filesystem::create_hard_link(dir.Path("eins"), dir.Path("hart"));
  std::filesystem::create_symlink(dir.Path("eins"), dir.Path("weich"));
  InputFile file;
  file.Open(dir.Name("eins"));
  EXPECT_EQ(IdentityOf(dir.Name("hart")), file.Identity());
  EXPECT_EQ(IdentityOf(dir.Name("weich")), file.Identity());
  EXPECT_EQ(IdentityOf(dir.Name("./eins")), file.Identity());
  EXPECT_NE(IdentityOf(dir.Name("zwei")), file.Identity());
  EXPECT_EQ(IdentityOf(dir.Name("fehlt")), std::nullopt);
  EXPECT_EQ(FileSizeOf(dir.Name("fehlt")), std::nullopt);
}

TEST(FilePermissions, ATargetIsNeverMoreReadableThanItsSource) {
  struct Case {
    uint32_t sourceMode;
    bool regular;
    uint32_t existingTarget;  // its mode before; 0: none
    uint32_t expected;
  };
  const Case cases[] = {
      {0100600, true, 0, 0600},     {0100640, true, 0, 0640},
      {0100644, true, 0, 0644},     {0100755, true, 0, 0644},     // a new file: read and write bits
      {0020666, false, 0, 0600},    {0010644, false, 0, 0600},    // a device, a pipe
      {0100600, true, 0666, 0600},  {0100644, true, 0600, 0600},  // never widened
      {0100600, true, 0777, 0600},  {0100640, true, 0755, 0640},  // execute the source lacks
      {0100755, true, 0751, 0751},  {0100711, true, 0777, 0711},  // execute the source has
      {0104755, true, 06777, 0755}, {0020666, false, 0755, 0600},  // setuid, setgid; a device
  };
  for (const Case& c : cases) {
    const uint32_t permissions = SourcePermissions(c.sourceMode, c.regular);
    const uint32_t got =
        c.existingTarget ? NarrowedMode(c.existingTarget, permissions) : NewFileBits(permissions);
    EXPECT_EQ(got, c.expected) << std::oct << c.sourceMode << " onto " << c.existingTarget;
  }
}

// On a real file system: a new target gets the bits from its creation on,
// less the umask; an existing one is narrowed before it is cut (execute
// bits its source lacks included) and keeps its inode; a device's mode is
// left alone.
TEST(OutputFile, CreateGivesTheSourcesPermissions) {
  test::TempFolder dir;
  const mode_t oldMask = ::umask(022);
  const auto modeOf = [](const std::filesystem::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
  };
  {
    OutputFile file;
    file.Create(dir.Name("neu"), 0660);
    EXPECT_EQ(modeOf(dir.Path("neu")), 0640u);
  }
  test::WriteBytes(dir.Path("alt"), Bytes(1000, 7));
  ::chmod(dir.Path("alt").c_str(), 0777);
  struct stat before {};
  ::stat(dir.Path("alt").c_str(), &before);
  {
    OutputFile file;
    file.Create(dir.Name("alt"), 0600);
    EXPECT_EQ(modeOf(dir.Path("alt")), 0600u);
    EXPECT_EQ(std::filesystem::file_size(dir.Path("alt")), 0u);
  }
  struct stat after {};
  ::stat(dir.Path("alt").c_str(), &after);
  EXPECT_EQ(after.st_ino, before.st_ino);
  const uint32_t nullMode = modeOf("/dev/null");
  {
    OutputFile file;
    file.Create("/dev/null", kOwnerOnlyBits);
  }
  EXPECT_EQ(modeOf("/dev/null"), nullMode);
  ::umask(oldMask);
}

// A target that cannot be narrowed (someone else's, writable by all) is
// not written at all: what it holds stays, and the run ends with the
// system's number.
TEST(OutputFile, ATargetThatCannotBeNarrowedIsLeftAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a file of another user: run as root";
  test::TempFolder dir;
  ::chmod(dir.Path("").parent_path().c_str(), 0755);
  test::WriteBytes(dir.Path("fremd"), {1, 2, 3});
  ::chmod(dir.Path("fremd").c_str(), 0666);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
    ::_exit(CodeOf([&] {
      OutputFile file;
      file.Create(dir.Name("fremd"), 0600);
    }));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, EPERM);
  EXPECT_EQ(test::ReadBytes(dir.Path("fremd")), (Bytes{1, 2, 3}));
}

TEST(InputFile, PermissionsOfRegularFilesAndDevices) {
  test::TempFolder dir;
  test::WriteBytes(dir.Path("privat"), {1});
  ::chmod(dir.Path("privat").c_str(), 0640);
  InputFile file;
  file.Open(dir.Name("privat"));
  EXPECT_EQ(file.Permissions(), 0640u);
  file.Open("/dev/zero");
  EXPECT_EQ(file.Permissions(), kOwnerOnlyBits);
}

}  // namespace
}  // namespace domavex
