#include "form/session/command_line.h"

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "platform/messages/messages.h"
#include "platform/text/for_translation.h"
#include "version.h"

namespace domavex {
namespace {

constexpr const char* kUsage = ForTranslation(
    "Usage: domavex [--help | --version]\n"
    "\n"
    "DOMAVEX encrypts a file into an encrypted file, or decrypts it back, in a\n"
    "full-screen text form in German (80 x 25 cells). It takes no other options:\n"
    "the mode, both file names, the decryption method and the coding type are\n"
    "all asked on the screen, and F1 there shows help for each field.\n"
    "\n"
    "The help file \"hilfdoma\" is looked for in the current directory, then\n"
    "beside the executable, then in ../share/domavex/ from the executable.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "The manual page: man domavex\n");

// Nothing in it to translate: the same in every language.
constexpr std::string_view kVersion = "domavex " DOMAVEX_VERSION "\n";

struct CommandLineAnswer {
  std::string text;  // for standard output
  int exitCode = 0;
};

// The answer to the first --help or --version among the arguments (the
// program's name left out); nothing when neither is given.
std::optional<CommandLineAnswer> AnswerFor(std::span<const char* const> arguments) {
  for (const char* argument : arguments) {
    const std::string_view option = argument;
    if (option == "--help") return CommandLineAnswer{Translated(kUsage), 0};
    if (option == "--version") return CommandLineAnswer{std::string(kVersion), 0};
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> AnswerCommandLine(int argc, const char* const* argv) {
  if (argc < 1) return std::nullopt;
  const auto answer = AnswerFor({argv + 1, static_cast<size_t>(argc - 1)});
  if (!answer) return std::nullopt;
  std::fputs(answer->text.c_str(), stdout);
  // A full disk or a closed pipe behind standard output is a failure too.
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? answer->exitCode : 1;
}

}  // namespace domavex
