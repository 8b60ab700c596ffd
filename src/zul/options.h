// zul's command line: a subcommand, its options and the files.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace domavex::zul {

enum class Command { Encrypt, Decrypt, Info };

// The coding type when none is given for encrypting.
inline constexpr const char* kDefaultCodingType = "A1";
// The FILE and the OUT that stand for standard input and output.
inline constexpr const char* kStandardStream = "-";
// The ending of an encrypted file's name, unless -S gives another.
inline constexpr const char* kDefaultSuffix = ".zul";
// The most files an invocation converts at once: -j takes no more, and without it
// an invocation takes the online processors up to kDefaultJobsAtMost.
inline constexpr unsigned kJobsAtMost = 64;
inline constexpr unsigned kDefaultJobsAtMost = 8;

struct Options {
  Command command = Command::Info;
  std::optional<std::string> codingType;  // normalised: upper case, two characters
  bool directEntry = false;
  std::optional<std::string> output;
  bool force = false;
  bool quiet = false;
  bool verbose = false;
  bool recursive = false;  // folders among the files are walked
  std::string suffix = kDefaultSuffix;
  bool remove = false;  // each source goes once its target is on the disk
  unsigned jobs = 0;    // files converted at once; 0: as many as kDefaultJobsAtMost allows
  std::vector<std::string> files;

  // Whether each file gets a target: info only reads.
  bool WritesTargets() const { return command != Command::Info; }
};

// What the command line asks for: an invocation, a text to print and exit 0
// (--help, --version), or a usage error with its message.
struct PrintAndExit {
  std::string text;
};
struct UsageError {
  std::string message;
};
using ParsedCommandLine = std::variant<Options, PrintAndExit, UsageError>;

ParsedCommandLine ParseCommandLine(int argc, char** argv);

}  // namespace domavex::zul
