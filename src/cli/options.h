// zul's command line: a subcommand, its options and the files.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace domavex::cli {

enum class Command { Encrypt, Decrypt, Info };

// The coding type when none is given for encrypting.
inline constexpr const char* kDefaultCodingType = "A1";

struct Options {
  Command command = Command::Info;
  std::optional<std::string> codingType;  // normalised: upper case, two characters
  bool directEntry = false;
  std::optional<std::string> output;
  bool force = false;
  bool quiet = false;
  bool verbose = false;
  std::vector<std::string> files;
};

// What the command line asks for: a run, a text to print and exit 0
// (--help, --version), or a usage error with its message.
struct PrintAndExit {
  std::string text;
};
struct UsageError {
  std::string message;
};
using ParsedCommandLine = std::variant<Options, PrintAndExit, UsageError>;

ParsedCommandLine ParseCommandLine(int argc, char** argv);

}  // namespace domavex::cli
