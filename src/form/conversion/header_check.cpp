#include "form/conversion/header_check.h"

#include "form/ui/dialogs.h"
#include "form/ui/ui.h"
#include "version.h"

namespace domavex {
namespace {

void ShowForeignFile(Ui& ui) {
  Beep(ui);
  OpenWindow(ui, 10, 5, 70, 20, 4, 0, "Falsche Datei");
  WriteAt(ui, 1, 1, "Die zu entschlüsselnde Datei ist keine"_cp);
  WriteAt(ui, 1, 2, "mit DOMAVEX 1.0 oder " DOMAVEX_VERSION " verschlüsselte"_cp);
  WriteAt(ui, 1, 3, "Datei und kann deshalb nicht dekodiert werden!"_cp);
  WriteAt(ui, 1, 6, "Weiter mit beliebiger Taste"_cp);
  WaitForKey(ui);
  CloseWindow(ui);
}

// A letter index above 9 or a digit outside 1 to 9 is none the program
// writes: the value from before is kept. Not so for the coding type a
// direct-entry file asks for, which is made of its own bytes alone, so that
// no earlier file's letter or digit can open it.
void TakeFields(const HeaderBytes& bytes, HeaderState& header, FormValues& form) {
  const uint8_t version = bytes[kVersionByte];
  if (version == 1 || version == 2) header.headerVersion = version;
  form.decryptionMethod = Text(IsDirectEntry(bytes) ? kDirectEntry : kAutomatic);
  const auto letter = HeaderLetter(bytes);
  const auto digit = HeaderDigit(bytes);
  if (digit) header.codingDigitText = Text(1, *digit);
  if (IsDirectEntry(bytes)) {
    header.headerCodingType =
        (letter ? Text(1, *letter) : Text()) + (digit ? Text(1, *digit) : Text());
    return;
  }
  if (letter) header.headerCodingType = Text(1, *letter);
  header.headerCodingType += header.codingDigitText;
}

}  // namespace

void BuildHeader(HeaderState& header, const FormValues& form) {
  FillHeader(header.fileHeader, form.decryptionMethod != kAutomatic, form.codingType);
  header.codingDigitText = form.codingType.size() > 1 ? form.codingType.substr(1, 1) : Text();
}

void WriteHeader(OutputFile& file, const HeaderBytes& header) {
  file.Write(header.data(), header.size());
}

bool ReadHeader(Ui& ui, HeaderState& header, FormValues& form, InputFile& file) {
  HeaderBytes bytes{};
  // A file too short for a header is as foreign as one with a wrong mark.
  const size_t got = file.Read(bytes.data(), bytes.size());
  const bool valid = JudgeHeader(bytes.data(), got) == HeaderFault::None;
  if (!valid) ShowForeignFile(ui);
  if (got == bytes.size()) TakeFields(bytes, header, form);
  return valid;
}

}  // namespace domavex
