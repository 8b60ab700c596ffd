// The program entry: the real terminal, one run of the program on it, and
// the terminal given back before the process ends, whichever way it ends.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "form/session/command_line.h"
#include "form/session/program.h"
#include "platform/files/form_files.h"
#include "platform/messages/messages.h"
#include "platform/terminal/curses_terminal.h"
#include "platform/terminal/locale_setup.h"
#include "platform/terminal/terminal_check.h"
#include "platform/terminal/terminal_device.h"

namespace {

using domavex::operator""_cp;

// Shown while the terminal has fewer than 80 columns or 24 rows: the form
// runs at 80 x 24 with its bottom row out of view.
constexpr std::string_view kSizeNotice =
    "Bitte vergrößern Sie das Terminal auf mindestens 80 Spalten und 24 Zeilen; "
    "erst mit 25 Zeilen ist auch die unterste Zeile zu sehen."_cp;

// One line that says what is wrong with the terminal and what to do.
std::string RefusalText(domavex::TerminalProblem problem) {
  using domavex::TerminalProblem;
  using domavex::Translated;
  using domavex::TranslatedFormat;
  const char* type = std::getenv("TERM");
  switch (problem) {
    case TerminalProblem::InputNotTerminal:
      return Translated(
          "Standard input is not a terminal. Please start domavex in a terminal, without "
          "redirecting its input.");
    case TerminalProblem::OutputNotTerminal:
      return Translated(
          "Standard output is not a terminal. Please start domavex in a terminal, without "
          "redirecting its output.");
    case TerminalProblem::NoType:
      return Translated(
          "The environment variable TERM is empty or not set. Please set TERM to the "
          "terminal's type, for example xterm-256color.");
    case TerminalProblem::UnknownType:
      return TranslatedFormat(
          "The terminal type \"%s\" is unknown (TERM). Please set TERM to the terminal's "
          "type, for example xterm-256color.",
          type ? type : "");
    case TerminalProblem::CannotPlaceCursor:
      return TranslatedFormat(
          "The terminal type \"%s\" cannot place the cursor (TERM). Please use a terminal "
          "with cursor addressing and set TERM to its type, for example xterm-256color.",
          type ? type : "");
    case TerminalProblem::CannotSetUp:
      break;
  }
  return Translated(
      "The terminal cannot be set up (TERM). Please set TERM to the terminal's type, for "
      "example xterm-256color.");
}

int Refuse(domavex::TerminalProblem problem) {
  std::fprintf(stderr, "domavex: %s\n", RefusalText(problem).c_str());
  return 1;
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
  // Looked at before the terminal is touched.
  if (const auto problem = domavex::TerminalRefusal()) return Refuse(*problem);
  const domavex::GlyphTable glyphs = domavex::SetUpLocale();
  try {
    domavex::CursesTerminal terminal(glyphs, std::string(kSizeNotice));
    return Run(terminal);
  } catch (const domavex::TerminalUnusable& unusable) {
    // The terminal is already restored: its destructor ran on the way here.
    return Refuse(unusable.problem);
  } catch (const std::exception& error) {
    // The terminal is already restored: its destructor ran on the way here.
    std::fprintf(stderr, "domavex: %s\n", error.what());
    return 1;
  }
}
