/*
 * Checks input, then output, then the terminal type, and reports the first problem found.
 */
#include "platform/terminal/terminal_check.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>

namespace domavex {
namespace {

// Reads the terminal type's description only; nothing is sent.
std::optional<TerminalProblem> TypeRefusal() {
  int found = 0;
  // With a place given for the status, setupterm returns an error instead of printing a message
  // and exiting the program.
  if (setupterm(nullptr, STDOUT_FILENO, &found) != OK || found != 1) {
    const char* type = std::getenv("TERM");
    return type == nullptr || *type == '\0' ? TerminalProblem::NoType
                                            : TerminalProblem::UnknownType;
  }
  const char* move = tigetstr("cup");
  // tigetstr gives null for a capability that is absent and -1 for a name that is no string
  // capability.
  const bool canMove = move != nullptr && move != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  if (canMove) return std::nullopt;
  return TerminalProblem::CannotPlaceCursor;
}

}  // namespace

std::optional<TerminalProblem> TerminalRefusal() {
  if (isatty(STDIN_FILENO) != 1) return TerminalProblem::InputNotTerminal;
  if (isatty(STDOUT_FILENO) != 1) return TerminalProblem::OutputNotTerminal;
  return TypeRefusal();
}

}  // namespace domavex
