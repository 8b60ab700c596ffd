/*
 * Tells whether two names lead to one file and shows the box that refuses such a pair.
 */
#include "session/stop_boxes.h"

#include "platform/files.h"
#include "ui/dialogs.h"
#include "ui/ui.h"

namespace domavex {

bool NameTheSameFile(const Text& first, const Text& second) {
  if (first.empty() || second.empty()) return false;
  const auto a = IdentityOf(first);
  const auto b = IdentityOf(second);
  // A name without an identity makes the result false, so two such names never count as the same
  // file.
  return a && b && *a == *b;
}

void ShowSameFileStop(Ui& ui) {
  Beep(ui);
  OpenWindow(ui, 8, 10, 72, 15, 4, 0, "STOP");
  WriteAt(ui, 1, 1, "Unverschlüsselte und verschlüsselte Datei sind dieselbe"_cp);
  WriteAt(ui, 1, 2, "Datei! Bitte geben Sie einen anderen Namen ein."_cp);
  WaitForKey(ui);
  CloseWindow(ui);
}

}  // namespace domavex
