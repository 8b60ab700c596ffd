// The command-line options, answered before the terminal is touched, so
// that they work without one. Every other argument is ignored: the
// program asks for everything on screen.
#pragma once

#include <optional>

namespace domavex {

// main's arguments: prints the answer, if there is one, and gives the
// exit code; nothing when the program is to start on the terminal.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv);

}  // namespace domavex
