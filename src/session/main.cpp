// The program entry: the real terminal, one run of the program on it, and
// the terminal given back before the process ends, whichever way it ends.
#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>

#include "platform/files/files.h"
#include "platform/files/program_exit.h"
#include "platform/messages/messages.h"
#include "platform/terminal/curses_terminal.h"
#include "platform/terminal/locale_setup.h"
#include "platform/terminal/terminal_check.h"
#include "session/command_line.h"
#include "session/program.h"

namespace {

// Looked at before the terminal is touched; the reason is one line.
bool TerminalRefused() {
  const auto reason = domavex::TerminalRefusal();
  if (reason) std::fprintf(stderr, "domavex: %s\n", reason->c_str());
  return reason.has_value();
}

int ReportRunTimeError(domavex::CursesTerminal& terminal, int code) {
  terminal.Restore();
  std::fprintf(stderr, "Runtime error %d\n", code);
  return code;
}

int Run(domavex::CursesTerminal& terminal) {
  auto program = std::make_unique<domavex::Program>(terminal);
  try {
    const int exitCode = domavex::RunProgram(*program);
    terminal.Restore();
    return exitCode;
  } catch (const domavex::RunTimeError& error) {
    return ReportRunTimeError(terminal, error.code);
  } catch (const std::bad_alloc&) {
    // A window's memory that cannot be had ends the program like a failed
    // file operation.
    return ReportRunTimeError(terminal, domavex::RunTimeErrorCode(ENOMEM));
  } catch (const domavex::ProgramExit& exit) {
    terminal.Restore();
    return exit.exitCode;
  }
}

}  // namespace

int main(int argc, char** argv) {
  domavex::SetUpMessages();
  if (const auto answered = domavex::AnswerCommandLine(argc, argv)) return *answered;
  if (TerminalRefused()) return 1;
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
