#include "form/conversion/run_window.h"

#include "form/ui/dialogs.h"
#include "form/ui/ui.h"

namespace domavex {
namespace {

constexpr int kSizeColumn = 50;
constexpr int kSizeRow = 11;
constexpr int kEndPauseMs = 1000;

struct RunTexts {
  std::string_view title;
  std::string_view running;
  std::string_view sizeLabel;
  std::string_view countLabel;
  std::string_view question;
  std::string_view finished;
};

constexpr RunTexts kEncryptTexts = {
    "Verschlüsselung läuft"_cp,
    "Es läuft die Verschlüsselung der Datei"_cp,
    "Größe der zu verschlüsselnden Datei: "_cp,
    "Anzahl der Verschlüsselten Zeichen: "_cp,
    "Verschlüsselung Beenden? "_cp,
    "Verschlüsselung Beendet!"_cp,
};

constexpr RunTexts kDecryptTexts = {
    "Entschlüsselung läuft"_cp,
    "Es läuft die Entschlüsselung der Datei "_cp,
    "Größe der zu entschlüsselnden Datei: "_cp,
    "Anzahl der entschlüsselten Zeichen: "_cp,
    "Entschlüsselung Beenden? "_cp,
    "Entschlüsselung Beendet!"_cp,
};

const RunTexts& TextsFor(bool encrypting) { return encrypting ? kEncryptTexts : kDecryptTexts; }

}  // namespace

void OpenRunWindow(Ui& ui, const FormValues& form, bool encrypting) {
  const RunTexts& texts = TextsFor(encrypting);
  OpenWindow(ui, 3, 3, 77, 22, 0, 15, texts.title);
  WriteMakerLines(ui);
  WriteAt(ui, 1, 9, texts.running);
  WriteAt(ui, 1, 10, (encrypting ? form.plainFileName : form.cipherFileName) + "!");
  WriteAt(ui, 1, kSizeRow, texts.sizeLabel);
  WriteNumberAt(ui, kSizeColumn, kSizeRow, form.sourceFileSize);
  if (!encrypting) WriteAt(ui, 60, kSizeRow, "(mit Header)");
  WriteAt(ui, 1, 12, texts.countLabel);
  WriteAt(ui, 1, 16, "Unterbrechung mit beliebiger Taste");
}

bool AskToStop(Ui& ui, bool encrypting) {
  OpenQuestionWindow(ui);
  const bool stop = AskYesNo(ui, TextsFor(encrypting).question, "j");
  CloseWindow(ui);
  return stop;
}

void EndRunWindow(Ui& ui, bool encrypting) {
  Beep(ui);
  WriteAt(ui, 10, 15, TextsFor(encrypting).finished);
  ui.console.WaitMilliseconds(kEndPauseMs);
  CloseWindow(ui);
}

void ShowSameFileRefusal(Ui& ui) {
  ShowStopBox(ui, {"Quelldatei und Zieldatei sind dieselbe Datei!"_cp,
                   "Das Anlegen der Zieldatei würde die Quelldatei leeren."_cp,
                   "Die Umwandlung wird nicht ausgeführt."_cp});
}

}  // namespace domavex
