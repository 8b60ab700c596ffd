// Whether the program can show its screen where it was started, looked at
// before the terminal is touched: keys must come from a terminal, the
// screen must go to one, and its type must be known and able to place the
// cursor anywhere. What is wrong is told as a problem; the words for it
// are the program's.
#pragma once

#include <optional>

namespace domavex {

enum class TerminalProblem {
  InputNotTerminal,
  OutputNotTerminal,
  NoType,             // TERM empty or not set
  UnknownType,        // no terminfo description of TERM
  CannotPlaceCursor,  // a description without cursor addressing
  CannotSetUp,        // curses could not start on it after all
};

// Thrown where the terminal cannot be taken over.
struct TerminalUnusable {
  TerminalProblem problem;
};

// What keeps the terminal from being used; nothing when it can be.
std::optional<TerminalProblem> TerminalRefusal();

}  // namespace domavex
