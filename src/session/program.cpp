/*
 * Shows the title window until a key comes, then clears the screen to background 0 and ends the
 * run with exit code 0.
 */
#include "session/program.h"

#include "ui/dialogs.h"

namespace domavex {

void ShowStartTitle(Ui& ui) {
  OpenWindow(ui, 1, 1, 80, 25, 0, 15, "DOMAVEX 2.01");
  ShowInfoBox(ui);
  WaitForKey(ui);
  CloseWindow(ui);
  CloseWindow(ui);
}

void ClearScreenForEnd(Ui& ui) {
  ui.console.SetBackground(0);
  ui.console.ClearWindow();
  ui.console.Present();
}

}  // namespace domavex

namespace domavex {

int RunProgram(Program& program) {
  ShowStartTitle(program.ui);
  ClearScreenForEnd(program.ui);
  return 0;
}

}  // namespace domavex
