// Whether the program can show its screen where it was started, looked at
// before the terminal is touched: keys must come from a terminal, the
// screen must go to one, and its type must be known and able to place the
// cursor anywhere.
#pragma once

#include <optional>
#include <string>

namespace domavex {

// Why the terminal cannot be used, in one line; nothing when it can.
std::optional<std::string> TerminalRefusal();

}  // namespace domavex
