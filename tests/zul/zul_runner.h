// Runs the real zul in a folder of its own, with a given standard input,
// and keeps what it wrote to standard output and standard error; or starts
// it fed through a pipe, for what happens while it runs.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace domavex::test {

struct ZulResult {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

struct ZulRun {
  std::vector<std::string> args;
  std::optional<std::string> input;  // standard input; /dev/null when none
  bool asNobody = false;             // run as user nobody (from root only)
  // Standard output appended to this file (relative to the folder) instead
  // of being kept; ZulResult::out is then empty.
  std::optional<std::string> outputTo = {};
  std::vector<int> closed = {};                         // standard descriptors closed at the start
  std::vector<int> ignoredSignals = {};                 // ignored from the start, as nohup does
  std::map<std::string, std::string> environment = {};  // added to the test's own
  std::optional<uint64_t> openFiles = {};               // the most descriptors zul may have open
  std::optional<uint64_t> fileSize = {};  // the largest file zul may write (ulimit -f)
  // Standard input from this file instead of input, read from this offset
  // on (as a shell's read before zul leaves it).
  std::optional<std::filesystem::path> inputFrom = {};
  off_t inputSkip = 0;
  int errorTo = -1;  // standard error onto this descriptor instead of being kept
};

// Fails the test when zul has not ended within a minute.
ZulResult RunZul(const std::filesystem::path& folder, const ZulRun& run);

// Whether the process ends within the time, by the kernel's word (a
// process descriptor that becomes readable), not by a fixed sleep.
bool EndsWithin(pid_t pid, std::chrono::milliseconds time);

// Whether the process holds a file in folder open (its target, named or
// not, or its source).
bool HoldsOpen(pid_t pid, const std::filesystem::path& folder);
// Whether it sleeps, waiting for something.
bool Asleep(pid_t pid);
// Looks every millisecond until ready() holds; false when it has not
// within ten seconds.
bool WaitUntil(const std::function<bool()>& ready);

// zul started with its standard input on a pipe that the test writes.
class ZulProcess {
 public:
  ZulProcess(const std::filesystem::path& folder, const ZulRun& run);
  ~ZulProcess();  // ends it if it still runs
  ZulProcess(const ZulProcess&) = delete;
  ZulProcess& operator=(const ZulProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // Writes all of bytes into the pipe: once it returns, zul has read all
  // but what the pipe holds.
  void Feed(const std::string& bytes);
  // More than the pipe holds, so that zul has surely read and converted
  // some of it, and has its target open; gives the count fed.
  size_t FeedPastThePipe();
  void CloseFeed();
  void Signal(int signal) const;
  // Waits for the end (closing the feed first).
  ZulResult Wait();

 private:
  TempFolder io_;
  pid_t pid_ = -1;
  int feed_ = -1;
};

// The environment that preloads the fault library of the tests into zul
// (with the sanitizer's runtime first in a sanitizer build), with the
// library's settings added.
std::map<std::string, std::string> WithFaults(std::map<std::string, std::string> settings);

void WriteWhole(const std::filesystem::path& path, const std::string& bytes);
std::string ReadWhole(const std::filesystem::path& path);
// The names in a folder, sorted, for "nothing else was left there".
std::vector<std::string> NamesIn(const std::filesystem::path& folder);

// Bytes enough that zul converts them with its reader threads, a few
// blocks and a part of one past kOverlapFrom, none of them repeating at a
// block's distance: a block out of place shows. Made once.
const std::string& LargePlain();

// The bytes a zul file holds for plain: header for method and coding
// digit (letter A), then the plain bytes under that digit's key.
std::string Encrypted(const std::string& plain, uint8_t version, uint8_t method, uint8_t digit,
                      int16_t variant);

}  // namespace domavex::test
