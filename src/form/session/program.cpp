#include "form/session/program.h"

#include "form/session/form.h"
#include "form/ui/dialogs.h"

namespace domavex {
namespace {

constexpr int16_t kAnotherPass = 1;
constexpr int16_t kNoMorePasses = 99;

// What the session does after a pass of the form, by the key that ended it.
void ActOnFormEnd(Program& program, int16_t& sessionPage) {
  Ui& ui = program.ui;
  switch (ui.keyState) {
    case KeyState::Accept:
    case KeyState::Next:
    case KeyState::Help:
      OpenQuestionWindow(ui);
      if (AskYesNo(ui, "Noch eine Datei ver- oder entschlüsseln? "_cp, "j")) {
        sessionPage = kAnotherPass;
        program.form.wrongCodingEntries = 0;
        program.form.drawFirstPage = true;
      } else {
        sessionPage = kNoMorePasses;
        program.form.drawFirstPage = false;
      }
      CloseWindow(ui);
      break;
    case KeyState::Back:
      Beep(ui);
      program.form.drawFirstPage = false;
      break;
    case KeyState::Escape:
    case KeyState::EndKey:
      OpenQuestionWindow(ui);
      if (AskYesNo(ui, "Eingaben der Seite überprüfen ? "_cp, "j")) {
        program.form.drawFirstPage = false;
        ui.keyState = KeyState::Accept;
      } else {
        ui.keyState = KeyState::Escape;
      }
      CloseWindow(ui);
      break;
    default:
      break;  // ListCodes, PrinterSelect, Info: the form starts again at once
  }
}

void ResetFormState(Program& program) {
  program.ui.keyBarFlags = {.f1Help = true,
                            .f2Info = true,
                            .f3End = true,
                            .f4List = false,
                            .f5PrinterSelect = false,
                            .escEnd = true};
  FormValues& form = program.conversion.form;
  form.conversionMode.clear();
  form.decryptionMethod.clear();
  form.codingType.clear();
  form.plainFileName.clear();
  form.cipherFileName.clear();
  HeaderState& header = program.conversion.header;
  header.headerCodingType.clear();
  header.codingDigitText.clear();
  header.headerVersion = 0;
  program.form.wrongCodingEntries = 0;
  for (Text& entry : program.form.allowedCodingTypes) entry.clear();
}

void ShowStartTitle(Ui& ui) {
  OpenWindow(ui, 1, 1, 80, 25, 0, 15, kProgramTitle);
  ShowInfoBox(ui);
  WaitForKey(ui);
  CloseWindow(ui);
  CloseWindow(ui);
}

void RunSession(Program& program) {
  Ui& ui = program.ui;
  OpenWindow(ui, 1, 1, 80, 25, 0, 3, kProgramTitle);
  DrawKeyBar(ui);
  int16_t sessionPage = kAnotherPass;
  program.form.drawFirstPage = true;
  // The main screen stays underneath everything, never closed.
  ResetWindows(ui);
  OpenHelpFile(program.help, program.ioResult);
  CheckOpenResult(program, kHelpFileName);
  do {
    if (sessionPage == kAnotherPass) RunForm(program);
    ActOnFormEnd(program, sessionPage);
  } while (sessionPage <= kAnotherPass && !IsEndRequest(ui.keyState));
  CloseHelpFile(program.help);
}

// The end of the program: the whole screen cleared to black.
void ClearScreenForEnd(Ui& ui) {
  ui.console.SetBackground(0);
  ui.console.ClearWindow();
  ui.console.Present();
}

}  // namespace

int RunProgram(Program& program) {
  program.conversion.run = RunState{};
  program.form.wrongCodingEntries = 0;
  ResetFormState(program);
  FillAllowedCodingTypes(program.form.allowedCodingTypes);
  ShowStartTitle(program.ui);
  RunSession(program);
  ClearScreenForEnd(program.ui);
  return 0;
}

}  // namespace domavex
