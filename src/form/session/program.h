// One run of the program: everything it owns, and its outermost steps:
// start-up, the title screen, the session loop and the end.
#pragma once

#include <cstdint>
#include <optional>

#include "form/conversion/conversion.h"
#include "form/help/help_file.h"
#include "form/session/coding_types.h"
#include "form/ui/ui.h"
#include "platform/files/form_files.h"

namespace domavex {

struct FormState {
  int16_t formPage = 0;  // 1 to 6; 7 after a run; 99 after Back on page 1
  bool fieldAccepted = false;
  int16_t wrongCodingEntries = 0;
  // The encrypted file the wrong entries were counted for.
  std::optional<FileIdentity> wrongEntriesFile;
  bool drawFirstPage = false;
  AllowedCodingTypes allowedCodingTypes;
};

struct Program {
  explicit Program(TerminalDevice& device) : ui(device) {}
  Ui ui;
  Conversion conversion;
  HelpState help;
  FormState form;
  IoResult ioResult;
};

// Start-up, the session and the end; returns the exit code. Ends early by
// throwing RunTimeError or ProgramExit.
int RunProgram(Program& program);

}  // namespace domavex
