// The command-line options, answered before the terminal is touched, so
// that they work without one. Every other argument is ignored: the
// program asks for everything on screen.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace domavex {

struct CommandLineAnswer {
  std::string text;  // for standard output
  int exitCode = 0;
};

// The answer to the first --help or --version among the arguments (the
// program's name left out); nothing when neither is given.
std::optional<CommandLineAnswer> AnswerFor(std::span<const char* const> arguments);

// main's arguments: prints the answer, if there is one, and gives the
// exit code; nothing when the program is to start on the terminal.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv);

}  // namespace domavex
