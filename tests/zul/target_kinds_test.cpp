// Targets that are no regular file: which are written where they are,
// which need -f, and which refuse encrypted bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>

#include "support/other_terminal.h"
#include "zul_runner.h"

namespace domavex::test {
namespace {

namespace fs = std::filesystem;

// The final newline matters to the terminal checks, where it comes back as a carriage return and a
// newline.
const std::string kPlain = "Ein Text für das Terminal\n";
// Built from kPlain during static initialization, so it must stay below it: within one file such
// constants are set up in the order they are written.
const std::string kEncrypted = Encrypted(kPlain, 2, 0, 1, 1);

// bind makes the name in the file system, and closing the descriptor does not remove it. What
// stays is a socket file with nobody behind it, and opening that fails with "No such device or
// address".
void MakeSocket(const fs::path& path) {
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // copy adds no terminating zero. The limit of one byte less than the array, together with the
  // zeroed struct, keeps one there. A longer path would be cut short, so the folder's path has to
  // fit.
  path.string().copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(socket);
}

TEST(ZulTargetKinds, StreamsAndCharacterDevicesAreWrittenWhereTheyAre) {
  TempFolder folder;
  WriteWhole(folder.Path("p.txt"), kPlain);
  WriteWhole(folder.Path("p.zul"), kEncrypted);
  MakeSocket(folder.Path("dose"));
  ASSERT_EQ(::mkfifo(folder.Path("rohr").c_str(), 0600), 0);
  // With O_NONBLOCK this open succeeds before there is a writer. Holding the read end lets zul
  // open the pipe for writing without waiting, and keeps the bytes in the pipe until they are read
  // after the loop.
  const int reader = ::open(folder.Path("rohr").c_str(), O_RDONLY | O_NONBLOCK);
  OtherTerminal terminal;
  if (terminal.Name().empty()) GTEST_SKIP() << "no pseudo-terminals here";

  struct Case {
    const char* what;
    std::vector<std::string> args;
    // Set only where standard output itself is to be the terminal, in the rows with "-o -".
    std::optional<std::string> outputTo;
    int status;
    std::string err;
  };
  const std::string refused =
      " is a terminal: encrypted bytes are not written to one (redirect or pipe them)\n";
  // The rows share one folder, pipe and terminal, and what they write there is checked only after
  // the loop. A row added here that writes to the pipe or the terminal changes those checks too.
  const Case cases[] = {
      {"/dev/null, without -f", {"encrypt", "-o", "/dev/null", "p.txt"}, {}, 0, ""},
      {"a named pipe that is read", {"encrypt", "-o", "rohr", "p.txt"}, {}, 0, ""},
      {"a socket cannot be opened",
       {"encrypt", "-o", "dose", "p.txt"},
       {},
       1,
       "zul: p.txt: cannot open dose: No such device or address\n"},
      {"encrypted bytes to a terminal by name",
       {"encrypt", "-o", terminal.Name(), "p.txt"},
       {},
       1,
       "zul: p.txt: " + terminal.Name() + refused},
      {"encrypted bytes to a terminal on standard output",
       {"encrypt", "-o", "-", "p.txt"},
       terminal.Name(),
       1,
       "zul: p.txt: standard output" + refused},
      {"decrypted bytes to a terminal by name",
       {"decrypt", "-o", terminal.Name(), "p.zul"},
       {},
       0,
       ""},
      {"decrypted bytes to a terminal on standard output",
       {"decrypt", "-o", "-", "p.zul"},
       terminal.Name(),
       0,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZulRun run{c.args, std::nullopt};
    run.outputTo = c.outputTo;
    const ZulResult result = RunZul(folder.Path(), run);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
  }
  // The same four names as before the loop: no temporary file is left by the refused rows.
  EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"dose", "p.txt", "p.zul", "rohr"}));
  char piped[256];
  // The buffer is larger than the 107 bytes expected (80 of header and 27 of text, as the ü takes
  // two), so surplus bytes would show in the count.
  EXPECT_EQ(::read(reader, piped, sizeof piped), static_cast<ssize_t>(kEncrypted.size()));
  EXPECT_EQ(std::string(piped, kEncrypted.size()), kEncrypted);
  ::close(reader);
  // The terminal's output processing turns each "\n" into "\r\n". The text appears twice because
  // two rows decrypt to the terminal, one by name and one through standard output.
  EXPECT_EQ(terminal.Shown(), "Ein Text für das Terminal\r\nEin Text für das Terminal\r\n")
      << "the plain text twice, no cipher byte";
}

// A block device node with no driver behind it stands in for a disk: zul
// refuses it without -f before opening it, and with -f opens it where it
// is (which that node refuses).
TEST(ZulTargetKinds, ABlockDeviceNeedsForce) {
  TempFolder folder;
  WriteWhole(folder.Path("p.txt"), kPlain);
  // 240 is kept for local use: no driver answers it.
  if (::mknod(folder.Path("platte").c_str(), S_IFBLK | 0600, makedev(240, 0)) != 0) {
    GTEST_SKIP() << "making a block device node needs root (CAP_MKNOD)";
  }
  ZulResult result = RunZul(folder.Path(), {{"encrypt", "-o", "platte", "p.txt"}, {}});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "zul: p.txt: platte is a block device (-f writes to it)\n");
  result = RunZul(folder.Path(), {{"encrypt", "-f", "-o", "platte", "p.txt"}, {}});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "zul: p.txt: cannot open platte: No such device or address\n");
  // The node is still a block device, so -f did not put a regular file in its place as it does for
  // a regular target.
  EXPECT_TRUE(fs::is_block_file(folder.Path("platte")));
}

// A loop device over an image holding data: untouched without -f, and
// written from its start with -f.
class LoopDevice {
 public:
  // losetup picks a free device, attaches the image and prints the device's name. If it fails,
  // nothing is read and name_ stays empty, which the test takes as its sign to skip. The image's
  // path stands in single quotes for the shell, so it must not contain one.
  explicit LoopDevice(const fs::path& image) {
    const std::string command = "losetup --find --show '" + image.string() + "' 2>/dev/null";
    if (FILE* out = ::popen(command.c_str(), "r")) {
      char line[256] = {};
      if (std::fgets(line, sizeof line, out) != nullptr) name_ = line;
      ::pclose(out);
    }
    // fgets keeps the newline, which would otherwise become part of the name given to zul and to
    // open.
    if (!name_.empty() && name_.back() == '\n') name_.pop_back();
  }
  // Detaches the device, as it would otherwise stay attached after the test has ended. An empty
  // name means nothing was attached.
  ~LoopDevice() {
    if (!name_.empty() && std::system(("losetup -d '" + name_ + "'").c_str()) != 0) {
      ADD_FAILURE() << "losetup -d " << name_ << " failed";
    }
  }
  // A copy would detach the same device a second time.
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

// Gives fewer bytes, or none, when the device cannot be opened or read, so a failure shows up as a
// mismatch in the caller's comparison.
std::string FirstBytes(const std::string& device, size_t count) {
  std::string bytes(count, '\0');
  const int fd = ::open(device.c_str(), O_RDONLY);
  const ssize_t got = fd >= 0 ? ::pread(fd, bytes.data(), count, 0) : -1;
  if (fd >= 0) ::close(fd);
  bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return bytes;
}

TEST(ZulTargetKinds, ALoopDeviceIsWrittenOnlyWithForce) {
  if (::geteuid() != 0) GTEST_SKIP() << "attaching a loop device needs root";
  TempFolder folder;
  WriteWhole(folder.Path("p.txt"), kPlain);
  // 1 MiB is a whole number of 512-byte sectors, so the loop device covers the full image. The
  // uniform filling makes a changed byte easy to see.
  const std::string data(size_t{1} << 20, 'D');
  WriteWhole(folder.Path("abbild"), data);
  // Declared after folder, so it is destroyed first: the device is detached before the folder with
  // its image goes.
  const LoopDevice loop(folder.Path("abbild"));
  if (loop.Name().empty()) GTEST_SKIP() << "losetup cannot attach a loop device here";
  ZulResult result = RunZul(folder.Path(), {{"encrypt", "-o", loop.Name(), "p.txt"}, {}});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "zul: p.txt: " + loop.Name() + " is a block device (-f writes to it)\n");
  EXPECT_EQ(FirstBytes(loop.Name(), 4096), data.substr(0, 4096));
  result = RunZul(folder.Path(), {{"encrypt", "-f", "-o", loop.Name(), "p.txt"}, {}});
  EXPECT_EQ(result.status, 0) << result.err;
  // The first 107 bytes are the encryption and the other 3989 are still 'D': the bytes go in from
  // offset 0, and what follows them in the block is kept, not cleared.
  EXPECT_EQ(FirstBytes(loop.Name(), 4096),
            kEncrypted + data.substr(kEncrypted.size(), 4096 - kEncrypted.size()));
}

}  // namespace
}  // namespace domavex::test
