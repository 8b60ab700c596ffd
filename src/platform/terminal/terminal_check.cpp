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
std::optional<std::string> TypeRefusal() {
  int found = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &found) != OK || found != 1) {
    return "unbekannter Terminaltyp (TERM)";
  }
  const char* move = tigetstr("cup");
  const bool canMove = move != nullptr && move != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  if (canMove) return std::nullopt;
  const char* type = std::getenv("TERM");
  return std::string("Der Terminaltyp \"") + (type ? type : "") +
         "\" kann den Cursor nicht setzen (TERM).";
}

}  // namespace

std::optional<std::string> TerminalRefusal() {
  if (isatty(STDIN_FILENO) != 1) return "Die Standardeingabe ist kein Terminal.";
  if (isatty(STDOUT_FILENO) != 1) return "Die Standardausgabe ist kein Terminal.";
  return TypeRefusal();
}

}  // namespace domavex
