#include "form/session/form.h"

#include "form/conversion/conversion.h"
#include "form/conversion/run_window.h"
#include "form/help/help_viewer.h"
#include "form/session/coding_pages.h"
#include "form/session/field_loop.h"
#include "form/session/name_completion.h"
#include "form/session/program.h"
#include "form/ui/dialogs.h"
#include "form/ui/editor.h"

namespace domavex {
namespace {

constexpr int kNameWidth = 70;

// Back and the end requests leave a name page without its file test.
bool LeavesWithoutTest(const Program& program) {
  return IsBackRequest(program.ui.keyState) || IsEndRequest(program.ui.keyState);
}

void EditNamePage(Program& program, int field, int row, Text& name) {
  RunFieldLoop(
      program,
      {.helpField = field,
       .beforeEdit = nullptr,
       .edit = [&] { EditField(program.ui, 5, row, kNameWidth, name, CompleteName); },
       .accepted = [&] { return !name.empty() || LeavesWithoutTest(program); },
       .refuse = [&] { ShowNotice(program.ui, "Es muß eine Datei eingegeben werden"_cp); }});
}

// The field shows the name alone: a longer name of an earlier pass may
// still stand in its cells.
void ShowNameField(Ui& ui, int row, const Text& name) {
  BlankRun(ui, 5, row, kNameWidth);
  WriteAt(ui, 5, row, name);
}

// Both names lead to one existing file: same device and inode, through any
// spelling or link.
bool NameTheSameFile(const Text& first, const Text& second) {
  const auto a = IdentityOf(first);
  return a && a == IdentityOf(second);
}

// Wrong coding types count against one encrypted file: another file
// starts with none. A file whose identity cannot be told keeps the count.
void CountWrongEntriesFor(FormState& form, const std::optional<FileIdentity>& file) {
  if (!file || file == form.wrongEntriesFile) return;
  form.wrongEntriesFile = file;
  form.wrongCodingEntries = 0;
}

void GetFileSize(Program& program, const Text& name) {
  if (const auto size = FileSizeOf(name)) program.conversion.form.sourceFileSize = *size;
}

// Decrypting: the encrypted file must open and carry a valid header.
bool EncryptedFileUsable(Program& program) {
  Conversion& c = program.conversion;
  InputFile file;
  file.OpenGuarded(c.form.cipherFileName, program.ioResult);
  if (CheckOpenResult(program, c.form.cipherFileName)) return false;
  const bool valid = ReadHeader(program.ui, c.header, c.form, file);
  if (valid) CountWrongEntriesFor(program.form, file.Identity());
  file.Close();
  GetFileSize(program, c.form.cipherFileName);
  return valid;
}

void DrawModePage(Program& program) {
  Ui& ui = program.ui;
  WriteAt(ui, 10, 2, "V E R- und E N T S C H L Ü S S E L U N G S P R O G R A M M"_cp);
  WriteAt(ui, 3, 5, "Datei ver- oder entschlüsseln (V/E) "_cp);
  WriteAt(ui, 65, 5, ":");
  WriteAt(ui, 68, 5, program.conversion.form.conversionMode);
}

void DrawNamePages(Program& program) {
  struct Line {
    int row;
    std::string_view text;
  };
  static constexpr Line kEncryptLines[] = {
      {7, "Name der zu verschlüsselenden Datei - bei Eingabe des Namens ohne         "_cp},
      {8, "Pfad wird die Datei im aktuellen Verzeichnis gesucht, ansonsten muß       "_cp},
      {9, "der vollständige Pfad mit Laufwerk eingegeben werden:                     "_cp},
      {12, "Name der zu erstellenden, verschlüsselten Datei - bei Eingabe des Namens "_cp},
      {13, "ohne Pfad wird die Datei im aktuellen Verzeichnis erstellt, sonst        "_cp},
      {14, "muß der vollständige Pfad mit Laufwerk eingegeben werden (als Präfix     "_cp},
      {15, "des Namens wird \"ZUL\" empfohlen, um die Datei eindeutig zu erkennen):    "_cp},
  };
  static constexpr Line kDecryptLines[] = {
      {7, "Name der zu erstellenden, unverschlüsselten Datei - bei Eingabe des Namens "_cp},
      {8, "ohne Pfad wird die Datei im aktuellen Verzeichnis erstellt, ansonsten      "_cp},
      {9, "muß der vollständige Pfad mit Laufwerk eingegeben werden:                  "_cp},
      {12, "Name der verschlüsselten Datei - bei Eingabe des Namens ohne Pfad         "_cp},
      {13, "muß die Datei im aktuellen Verzeichnis vorhanden sein, sonst              "_cp},
      {14, "muß der vollständige Pfad mit Laufwerk eingegeben werden (als Präfix      "_cp},
      {15, "des Namens wird \"ZUL\" empfohlen, um die Datei eindeutig zu erkennen):     "_cp},
  };
  Ui& ui = program.ui;
  for (const Line& line : IsEncrypting(program.conversion.form) ? kEncryptLines : kDecryptLines) {
    WriteAt(ui, 3, line.row, line.text);
  }
  ShowNameField(ui, 10, program.conversion.form.plainFileName);
  ShowNameField(ui, 16, program.conversion.form.cipherFileName);
}

void ModePage(Program& program) {
  Conversion& c = program.conversion;
  c.form.codingType.clear();
  c.run = RunState{};
  Text& mode = c.form.conversionMode;
  RunFieldLoop(program, {.helpField = 1,
                         .beforeEdit = nullptr,
                         .edit =
                             [&] {
                               EditField(program.ui, 68, 5, 1, mode);
                               NormaliseInput(mode, 1);
                             },
                         .accepted =
                             [&] {
                               return mode == kEncrypt || mode == kDecrypt ||
                                      IsEndRequest(program.ui.keyState);
                             },
                         .refuse = [&] { ShowOnlyInputAllowed(program.ui, kEncrypt, kDecrypt); }});
  if (!IsEndRequest(program.ui.keyState)) DrawNamePages(program);
}

void PlainNamePage(Program& program) {
  FormValues& form = program.conversion.form;
  EditNamePage(program, 2, 10, form.plainFileName);
  if (LeavesWithoutTest(program) || !IsEncrypting(program.conversion.form)) return;
  InputFile file;
  file.OpenGuarded(form.plainFileName, program.ioResult);
  if (CheckOpenResult(program, form.plainFileName)) {
    --program.form.formPage;
    return;
  }
  file.Close();
  GetFileSize(program, form.plainFileName);
}

void CipherNamePage(Program& program) {
  FormValues& form = program.conversion.form;
  EditNamePage(program, 3, 16, form.cipherFileName);
  if (LeavesWithoutTest(program)) return;
  // The run would cut its own source to nothing: refuse before anything
  // is created.
  if (NameTheSameFile(form.plainFileName, form.cipherFileName)) {
    ShowSameFileRefusal(program.ui);
    --program.form.formPage;
    return;
  }
  if (!IsEncrypting(program.conversion.form) && !EncryptedFileUsable(program))
    --program.form.formPage;
}

void FormStep(Program& program) {
  switch (program.form.formPage) {
    case 1:
      return ModePage(program);
    case 2:
      return PlainNamePage(program);
    case 3:
      return CipherNamePage(program);
    case 4:
      return MethodPage(program);
    case 5:
      return CodingTypePage(program);
    case 6:
      return RunConversion(program.ui, program.conversion);
    default:
      return;
  }
}

int16_t NextPage(const Program& program, int16_t firstPage) {
  const int16_t page = program.form.formPage;
  switch (program.ui.keyState) {
    case KeyState::Accept:
    case KeyState::Next:
    case KeyState::Help:
    case KeyState::ListCodes:
    case KeyState::PrinterSelect:
    case KeyState::Info:
      return static_cast<int16_t>(page + 1);
    case KeyState::Back:
      return page > firstPage ? static_cast<int16_t>(page - 1) : int16_t{99};
    default:
      return page;
  }
}

}  // namespace

void RunForm(Program& program) {
  program.form.formPage = 1;
  program.conversion.form.plainFileName.clear();
  program.conversion.form.cipherFileName.clear();
  if (program.form.drawFirstPage) DrawModePage(program);
  do {
    FormStep(program);
    program.form.formPage = NextPage(program, 1);
  } while (program.form.formPage <= 6 && !IsEndRequest(program.ui.keyState));
}

void HelpStep(Program& program, int field) {
  if (IsHelpRequest(program.ui.keyState)) ShowFieldHelp(program.ui, program.help, field);
  if (program.ui.keyState == KeyState::Info) ShowProgramInfo(program.ui, program.help);
}

bool CheckOpenResult(Program& program, const Text& name) {
  const int code = program.ioResult.Take();
  if (code == 0) return false;
  // Taken as a view first: clang 14 crashes on a string made straight from
  // such a literal.
  const std::string_view prefix = "Achtung, Massiver Fehler beim Öffnen der Datei "_cp;
  Text opening(prefix);
  opening.append(name).append("!");
  const Text result = "IOResult = " + std::to_string(code);
  // A name too long for the box's line is cut there; the box's free top
  // row then shows it on its own.
  const std::string_view nameRow = opening.size() > kStopBoxLineLimit ? std::string_view(name) : "";
  ShowStopBox(program.ui, {opening, "Datei ist entweder nicht vorhanden oder defekt.", result},
              nameRow);
  return true;
}

}  // namespace domavex
