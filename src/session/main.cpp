// The program entry: the real terminal, one run of the program on it, and
// the terminal given back before the process ends, whichever way it ends.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>

#include "platform/curses_terminal.h"
#include "platform/locale_setup.h"
#include "platform/program_exit.h"
#include "session/program.h"

namespace {

int Run(domavex::CursesTerminal& terminal) {
  auto program = std::make_unique<domavex::Program>(terminal);
  try {
    const int exitCode = domavex::RunProgram(*program);
    terminal.Restore();
    return exitCode;
  } catch (const domavex::RunTimeError& error) {
    terminal.Restore();
    std::fprintf(stderr, "Runtime error %d\n", error.code);
    return error.code;
  } catch (const domavex::ProgramExit& exit) {
    terminal.Restore();
    return exit.exitCode;
  }
}

}  // namespace

int main() {
  if (!isatty(STDIN_FILENO)) {
    std::fputs("domavex: Die Standardeingabe ist kein Terminal.\n", stderr);
    return 1;
  }
  const domavex::GlyphMode glyphs = domavex::SetUpLocale();
  try {
    domavex::CursesTerminal terminal(glyphs);
    return Run(terminal);
  } catch (const std::exception& error) {
    // The terminal is already restored: its destructor ran on the way here.
    std::fprintf(stderr, "domavex: %s\n", error.what());
    return 1;
  }
}
