#include "form/session/coding_pages.h"

#include "form/conversion/conversion.h"
#include "form/session/coding_types.h"
#include "form/session/field_loop.h"
#include "form/session/program.h"
#include "form/ui/dialogs.h"
#include "form/ui/editor.h"
#include "format/coding_type.h"
#include "platform/files/file_permissions.h"
#include "platform/terminal/terminal_device.h"

namespace domavex {
namespace {

constexpr int kWrongEntriesAllowed = 3;

bool IsDirectEntryDecryption(const Program& program) {
  return !IsEncrypting(program.conversion.form) &&
         program.conversion.form.decryptionMethod == kDirectEntry;
}

void ShowWrongCodingType(Ui& ui) {
  ShowStopBox(ui, {"Die eingegebene Kodierungsart ist nicht korrekt!",
                   "Geben Sie die richtige Kodierungsart ein."});
  ui.keyState = KeyState::Accept;
}

// The third wrong entry: whoever types it is taken not to be entitled to
// the file. The encrypted file is emptied and the program ends.
[[noreturn]] void EndAfterThirdWrongEntry(Program& program) {
  Ui& ui = program.ui;
  Beep(ui);
  OpenWindow(ui, 8, 8, 72, 15, 0, 4, "STOP");
  WriteAt(ui, 1, 1, "Die eingegebene Kodierungsart war 3x nicht korrekt!");
  WriteAt(ui, 1, 2, "Es wird davon ausgegangen, daß Sie zu einer Dekodierung"_cp);
  WriteAt(ui, 1, 3, "NICHT berechtigt sind. Das Programm wird beendet und der");
  WriteAt(ui, 1, 4, "Inhalt der Datei gelöscht!"_cp);
  WaitForKey(ui);
  // The file itself is emptied: its mode, execute bits included, stays.
  OutputFile emptied;
  emptied.Create(program.conversion.form.cipherFileName, kPermissionBits);
  emptied.Close();
  CloseWindow(ui);
  CloseWindow(ui);
  ui.console.SetBackground(0);
  ui.console.ClearWindow();
  ui.console.Present();
  throw ProgramExit{0};
}

// Decrypting a direct-entry file: only the header's own coding type opens it.
bool DirectEntryAccepted(Program& program) {
  const KeyState key = program.ui.keyState;
  if (program.conversion.form.codingType == program.conversion.header.headerCodingType ||
      key == KeyState::Back || IsEndRequest(key)) {
    return true;
  }
  if (!IsPlainKey(key)) return false;  // F1, F2 and F4 count nothing
  ++program.form.wrongCodingEntries;
  if (program.form.wrongCodingEntries < kWrongEntriesAllowed) {
    ShowWrongCodingType(program.ui);
  } else {
    EndAfterThirdWrongEntry(program);
  }
  return false;
}

bool CodingTypeAccepted(Program& program) {
  if (IsDirectEntryDecryption(program)) return DirectEntryAccepted(program);
  const KeyState key = program.ui.keyState;
  return IsAllowedCodingType(program.form.allowedCodingTypes, program.conversion.form.codingType) ||
         IsBackRequest(key) || IsEndRequest(key);
}

// Encrypting, the coding type typed; decrypting, the one that opens the
// file. Its variant is kept for a text that names none.
void ChooseCipherVariant(Conversion& c) {
  const bool directEntry = c.form.decryptionMethod != kAutomatic;
  const std::string_view chosen =
      IsEncrypting(c.form)
          ? c.form.codingType
          : OpeningCodingType(directEntry, c.header.headerCodingType, c.form.codingType);
  c.form.cipherVariant = SelectCipherVariant(c.form.cipherVariant, chosen);
}

void DrawMethodPage(Program& program) {
  Ui& ui = program.ui;
  WriteAt(ui, 3, 1, "Wählen Sie das Verschlüsselungsverfahren aus:"_cp);
  WriteAt(ui, 52, 1, program.conversion.form.decryptionMethod);
  WriteAt(ui, 3, 3, "A = automatische Entschlüsselung bei Dekodierung,"_cp);
  WriteAt(ui, 3, 4, "D = direkte Eingabe des Verfahrens zur Entschlüsselung"_cp);
}

void DrawCodingTypePage(Program& program) {
  Ui& ui = program.ui;
  WriteAt(ui, 3, 1, "Wählen Sie die Kodierungsart aus:"_cp);
  WriteAt(ui, 52, 1, program.conversion.form.codingType);
  WriteAt(ui, 3, 2, "Im Hilfetext oder mit PF4 finden");
  WriteAt(ui, 3, 3, "Sie dazu genauere Informationen");
}

void ShowAllowedCodingTypes(Program& program) {
  Ui& ui = program.ui;
  if (ui.keyState != KeyState::ListCodes) Beep(ui);
  OpenWindow(ui, 10, 3, 74, 11, 15, 4, "Erlaubte Kodierungsarten");
  const auto& allowed = program.form.allowedCodingTypes;
  for (size_t i = 0; i < allowed.size(); ++i) {
    if (!allowed[i].empty()) WriteAt(ui, 3 * static_cast<int>(i + 1), 0, allowed[i]);
  }
  WaitForKey(ui);
  CloseWindow(ui);
  ui.keyState = KeyState::Accept;
}

}  // namespace

void MethodPage(Program& program) {
  if (!IsEncrypting(program.conversion.form)) return;  // the method comes from the header
  Ui& ui = program.ui;
  Text& method = program.conversion.form.decryptionMethod;
  OpenWindow(ui, 3, 5, 70, 12, 15, 1, "Eingabe des Verfahrens");
  DrawMethodPage(program);
  RunFieldLoop(program, {.helpField = 4,
                         .beforeEdit = nullptr,
                         .edit =
                             [&] {
                               EditField(ui, 52, 1, 1, method);
                               NormaliseInput(method, 1);
                             },
                         .accepted =
                             [&] {
                               return method == kAutomatic || method == kDirectEntry ||
                                      IsBackRequest(ui.keyState) || IsEndRequest(ui.keyState);
                             },
                         .refuse = [&] { ShowOnlyInputAllowed(ui, kAutomatic, kDirectEntry); }});
  if (IsBackRequest(ui.keyState) || IsEndRequest(ui.keyState)) CloseWindow(ui);
}

void CodingTypePage(Program& program) {
  Conversion& c = program.conversion;
  if (!IsEncrypting(program.conversion.form) && c.form.decryptionMethod == kAutomatic) {
    ChooseCipherVariant(c);  // nothing to type
    return;
  }
  Ui& ui = program.ui;
  OpenWindow(ui, 12, 11, 74, 17, 15, 1, "Eingabe der Kodierungsart");
  DrawCodingTypePage(program);
  RunFieldLoop(program, {.helpField = 5,
                         .beforeEdit =
                             [&] {
                               const bool refusedBefore = IsEncrypting(program.conversion.form) &&
                                                          !program.form.fieldAccepted &&
                                                          IsPlainKey(ui.keyState);
                               if (ui.keyState == KeyState::ListCodes || refusedBefore) {
                                 ShowAllowedCodingTypes(program);
                               }
                             },
                         .edit =
                             [&] {
                               EditField(ui, 52, 1, 2, c.form.codingType);
                               NormaliseInput(c.form.codingType, 2);
                             },
                         .accepted = [&] { return CodingTypeAccepted(program); },
                         .refuse = nullptr});
  CloseWindow(ui);
  CloseWindow(ui);
  ChooseCipherVariant(c);
}

}  // namespace domavex
