/*
 * Checks standard input, standard output and then the terminal type, and returns the first failure
 * as a German message. The type check loads the terminfo description and looks there for the
 * capability that places the cursor.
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

// What the user can do about a terminal type that does not serve.
constexpr const char* kSetTerm =
    " Bitte TERM auf den Typ des Terminals setzen, etwa xterm-256color.";
constexpr const char* kUseCursorTerminal =
    " Bitte ein Terminal mit Cursorsteuerung nehmen und TERM auf seinen Typ setzen, etwa "
    "xterm-256color.";

std::string TermValue() {
  const char* type = std::getenv("TERM");
  // A std::string must not be built from the null pointer that getenv gives for an unset variable.
  return type ? type : "";
}

// Reads the terminal type's description only; nothing is sent.
std::optional<std::string> TypeRefusal() {
  int found = 0;
  // Passing found makes setupterm return on failure instead of printing a message and exiting.
  if (setupterm(nullptr, STDOUT_FILENO, &found) != OK || found != 1) {
    const std::string type = TermValue();
    if (type.empty()) {
      return std::string("Die Umgebungsvariable TERM ist leer oder nicht gesetzt.") + kSetTerm;
    }
    return "Der Terminaltyp \"" + type + "\" ist unbekannt (TERM)." + kSetTerm;
  }
  const char* move = tigetstr("cup");
  // tigetstr gives null for an absent capability and -1 for a name that is no string capability.
  const bool canMove = move != nullptr && move != reinterpret_cast<const char*>(-1);
  // Frees the entry that move points into, so move is tested before.
  del_curterm(cur_term);
  if (canMove) return std::nullopt;
  return "Der Terminaltyp \"" + TermValue() + "\" kann den Cursor nicht setzen (TERM)." +
         kUseCursorTerminal;
}

}  // namespace

std::optional<std::string> TerminalRefusal() {
  if (isatty(STDIN_FILENO) != 1) {
    return "Die Standardeingabe ist kein Terminal. Bitte domavex in einem Terminal starten, ohne "
           "die Eingabe umzuleiten.";
  }
  if (isatty(STDOUT_FILENO) != 1) {
    return "Die Standardausgabe ist kein Terminal. Bitte domavex in einem Terminal starten, ohne "
           "die Ausgabe umzuleiten.";
  }
  return TypeRefusal();
}

}  // namespace domavex
