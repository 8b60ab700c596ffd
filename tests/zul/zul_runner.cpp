/*
 * Writes a run's input and copies into a scratch folder, forks, and lets the child wire up
 * descriptors, signals and limits before it execs zul; the parent then waits for the end and reads
 * the output back from the scratch folder. One path does all of this in a single call. The other
 * keeps the child running on a pipe, so a test can feed it, watch it through /proc and signal it.
 * Both share the child's setup and the collecting of results, and both need the scratch folder to
 * outlive the child. The rest builds and reads the files that tests compare.
 */
#include "zul_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>
#include <thread>

#include "copy/converted_copy.h"
#include "format/cipher.h"

extern char** environ;

namespace domavex::test {

namespace fs = std::filesystem;

void WriteWhole(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A file that cannot be opened reads as empty, which is what a run with redirected output relies
// on.
std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Encrypted(const std::string& plain, uint8_t version, uint8_t method, uint8_t digit,
                      int16_t variant) {
  std::string file = "ZUL";
  // These five bytes follow the three letters, so version lands at offset 3, method at 5 and digit
  // at 7; zeros then fill the header up to 80. Only the body is encrypted, as one block from its
  // first byte.
  file +=
      {static_cast<char>(version), '\0', static_cast<char>(method), '\0', static_cast<char>(digit)};
  file.resize(80, '\0');
  std::string body = plain;
  EncryptBlock(reinterpret_cast<uint8_t*>(body.data()), body.size(), variant);
  return file + body;
}

const std::string& LargePlain() {
  static const std::string plain = [] {
    std::string bytes(static_cast<size_t>(copy::kOverlapFrom) + (size_t{3} << 18) + 4321, '\0');
    // A fixed, nonzero start: the shifts and xors give the same bytes in every run, while a zero
    // state would stay zero for good.
    uint32_t state = 0x2545F491;
    for (char& byte : bytes) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      byte = static_cast<char>(state);
    }
    return bytes;
  }();
  return plain;
}

namespace {

// The sanitizer's runtime, when the tests (and so zul) are built with it:
// it must come first in the preloaded libraries.
std::string SanitizerRuntime() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const size_t path = line.find('/');
    if (path != std::string::npos && (line.find("/libasan.so", path) != std::string::npos ||
                                      line.find("/libtsan.so", path) != std::string::npos)) {
      // A maps line ends with the path, so everything from its first slash is the library's file
      // name.
      return line.substr(path);
    }
  }
  return {};
}

std::vector<std::string> Environment(const std::map<std::string, std::string>& added) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // An inherited variable that is also in added is left out, so zul sees one entry per added
    // name, with the added value.
    if (!added.contains(text.substr(0, text.find('=')))) entries.push_back(text);
  }
  for (const auto& [name, value] : added) entries.push_back(name + "=" + value);
  return entries;
}

// The pointers borrow the strings' own storage: the vector must outlive them and stay unchanged
// until execve. The closing null ends the list, as execve requires.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// What nobody runs and preloads must be where nobody may reach it, and a
// checkout in a private folder (root's home, a 0700 one, a mktemp -d
// folder) keeps the build's own from that user: for a run as nobody, zul
// and the fault library are copied into the run's folder, which anyone may
// search, and the run takes the copies.
fs::path ProgramOf(const ZulRun& run, const fs::path& io) {
  return run.asNobody ? io / "zul" : fs::path(ZUL_PROGRAM);
}

ZulRun ReachableByTheRunsUser(ZulRun run, const fs::path& io) {
  if (!run.asNobody) return run;
  fs::copy_file(ZUL_PROGRAM, ProgramOf(run, io));
  const auto preload = run.environment.find("LD_PRELOAD");
  if (preload == run.environment.end()) return run;
  std::string& libraries = preload->second;
  const size_t at = libraries.find(FAULT_LIBRARY);
  if (at == std::string::npos) return run;
  const fs::path faults = io / fs::path(FAULT_LIBRARY).filename();
  fs::copy_file(FAULT_LIBRARY, faults);
  // Only the fault library's part of the list changes; a sanitizer runtime ahead of it keeps its
  // first place.
  libraries.replace(at, std::string_view(FAULT_LIBRARY).size(), faults.string());
  return run;
}

// In the child: everything set up as the run asks, then zul.
[[noreturn]] void StartZul(const fs::path& folder, const ZulRun& run, const fs::path& io,
                           int feed) {
  std::vector<std::string> argv;
  // setpriv execs zul in its own place, so the pid the parent holds becomes zul's.
  if (run.asNobody) argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  argv.push_back(ProgramOf(run, io));
  argv.insert(argv.end(), run.args.begin(), run.args.end());
  std::vector<std::string> environment = Environment(run.environment);
  const fs::path in = run.inputFrom.value_or(io / "in");
  // A pipe wins over inputFrom, and inputFrom over input.
  const int input =
      feed >= 0 ? feed : ::open(run.input || run.inputFrom ? in.c_str() : "/dev/null", O_RDONLY);
  if (input >= 0 && run.inputSkip > 0) ::lseek(input, run.inputSkip, SEEK_SET);
  const int output =
      run.outputTo
          ? ::open((folder / *run.outputTo).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOCTTY, 0644)
          : ::open((io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // A duplicate, so that the closing loop below drops the copy and leaves the descriptor it came
  // from alone.
  const int error = run.errorTo >= 0
                        ? ::dup(run.errorTo)
                        : ::open((io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The files are opened before the chdir, so relative paths still count from the test's own
  // folder. Setup failures reach the test as exit statuses: 126 here, 125 for a limit, 127 when
  // the exec fails.
  if (input < 0 || output < 0 || error < 0 || ::chdir(folder.c_str()) != 0) ::_exit(126);
  ::umask(022);  // the permission tests count on it
  ::dup2(input, 0);
  ::dup2(output, 1);
  ::dup2(error, 2);
  for (const int fd : {input, output, error}) {
    if (fd > 2) ::close(fd);
  }
  for (const int fd : run.closed) ::close(fd);
  // An ignored signal stays ignored across exec, unlike a handler.
  for (const int signal : run.ignoredSignals) ::signal(signal, SIG_IGN);
  // Limits come after the opens above, which a low limit could make fail.
  if (run.openFiles) {
    const rlimit limit{*run.openFiles, *run.openFiles};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(125);
  }
  if (run.fileSize) {
    const rlimit limit{*run.fileSize, *run.fileSize};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(125);
  }
  ::execve(argv[0].c_str(), Pointers(argv).data(), Pointers(environment).data());
  ::_exit(127);
}

// A zul that hangs fails its test instead of holding up the run.
ZulResult Collect(pid_t pid, const fs::path& io) {
  if (!EndsWithin(pid, std::chrono::seconds(60))) {
    ADD_FAILURE() << "zul did not end within a minute";
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ZulResult result;
  // A zul killed for hanging gives 128 + 9 = 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = ReadWhole(io / "out");
  result.err = ReadWhole(io / "err");
  return result;
}

}  // namespace

// Does not reap the process, so the caller can still fetch its status with waitpid.
bool EndsWithin(pid_t pid, std::chrono::milliseconds time) {
  const int process = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (process < 0) return true;  // an old kernel: the wait itself tells
  pollfd ready{process, POLLIN, 0};
  const bool ended = ::poll(&ready, 1, static_cast<int>(time.count())) == 1;
  ::close(process);
  return ended;
}

bool HoldsOpen(pid_t pid, const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    std::error_code ignored;
    // The added slash keeps /tmp/ab from matching /tmp/a. A descriptor may be closed between the
    // listing and the read; the error is then ignored and the empty path matches nothing.
    if (fs::read_symlink(entry.path(), ignored).string().starts_with(folder.string() + "/"))
      return true;
  }
  return false;
}

bool Asleep(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string line{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
  // The program name stands in parentheses and may itself hold spaces or a parenthesis, so the
  // last one counts. The state letter follows after one space, as in "12 (zul) S".
  const size_t end = line.rfind(')');
  return end != std::string::npos && line.compare(end + 2, 1, "S") == 0;
}

bool WaitUntil(const std::function<bool()>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

ZulResult RunZul(const fs::path& folder, const ZulRun& given) {
  TempFolder io;
  const ZulRun run = ReachableByTheRunsUser(given, io.Path());
  if (run.input) WriteWhole(io.Path() / "in", *run.input);
  const pid_t pid = ::fork();
  if (pid == 0) StartZul(folder, run, io.Path(), -1);
  return Collect(pid, io.Path());
}

ZulProcess::ZulProcess(const fs::path& folder, const ZulRun& given) {
  const ZulRun run = ReachableByTheRunsUser(given, io_.Path());
  int pipe[2];
  // Close-on-exec keeps the write end out of other programs the test starts; with a copy open
  // there, zul would never see the end of its input.
  if (::pipe2(pipe, O_CLOEXEC) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(pipe[1]);
    StartZul(folder, run, io_.Path(), pipe[0]);
  }
  ::close(pipe[0]);
  feed_ = pipe[1];
}

ZulProcess::~ZulProcess() {
  CloseFeed();
  // Zero means still running; a child that has already ended is reaped by this very call.
  if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void ZulProcess::Feed(const std::string& bytes) {
  // A zul that has ended takes nothing more; the test sees that by its
  // status, not by SIGPIPE.
  const auto old = ::signal(SIGPIPE, SIG_IGN);
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(feed_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::signal(SIGPIPE, old);
}

size_t ZulProcess::FeedPastThePipe() {
  const auto holds = static_cast<size_t>(::fcntl(feed_, F_GETPIPE_SZ));
  // With a pipe of 65536 bytes this makes 1114112, so a Feed that wrote them all means zul has
  // read at least 1 MiB.
  const std::string bytes(holds + (size_t{1} << 20), 'x');
  Feed(bytes);
  return bytes.size();
}

void ZulProcess::CloseFeed() {
  if (feed_ >= 0) ::close(feed_);
  // Marks the feed closed, so that Wait and then the destructor may both call this without closing
  // a reused descriptor.
  feed_ = -1;
}

void ZulProcess::Signal(int signal) const { ::kill(pid_, signal); }

ZulResult ZulProcess::Wait() {
  CloseFeed();
  const ZulResult result = Collect(pid_, io_.Path());
  // The child is reaped, and its pid may be given to another process; the destructor must not
  // touch it.
  pid_ = -1;
  return result;
}

std::map<std::string, std::string> WithFaults(std::map<std::string, std::string> settings) {
  const std::string runtime = SanitizerRuntime();
  // Replaces any LD_PRELOAD in settings. ReachableByTheRunsUser later looks for the library's path
  // in this same value.
  settings["LD_PRELOAD"] = runtime.empty() ? FAULT_LIBRARY : runtime + ":" + FAULT_LIBRARY;
  return settings;
}

}  // namespace domavex::test
