#include "core/header.h"

#include <string_view>

#include "ui/dialogs.h"
#include "ui/ui.h"

namespace domavex {
namespace {

constexpr std::string_view kFormatMark = "ZUL";
constexpr std::string_view kLetters = "ABCDEFGHIJ";
constexpr uint8_t kWrittenVersion = 2;

bool HasValidFrame(const HeaderBytes& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), kFormatMark.size()) ==
             kFormatMark &&
         (bytes[3] == 1 || bytes[3] == 2) && bytes[4] == 0;
}

// Version 2 files are decrypted with the variant their coding type names;
// only "A1" to "A9" name one. Version 1 files always use variant 1.
bool HasDecryptableCodingType(const HeaderBytes& bytes) {
  return bytes[3] == 1 || (bytes[6] == 0 && bytes[7] >= 1 && bytes[7] <= 9);
}

void ShowForeignFile(Ui& ui) {
  Beep(ui);
  OpenWindow(ui, 10, 5, 70, 20, 4, 0, "Falsche Datei");
  WriteAt(ui, 1, 1, "Die zu entschlüsselnde Datei ist keine"_cp);
  WriteAt(ui, 1, 2, "mit DOMAVEX 1.0 oder 2.01 verschlüsselte"_cp);
  WriteAt(ui, 1, 3, "Datei und kann deshalb nicht dekodiert werden!"_cp);
  WriteAt(ui, 1, 6, "Weiter mit beliebiger Taste"_cp);
  WaitForKey(ui);
  CloseWindow(ui);
}

// A letter index above 9 or a digit outside 1 to 9 is none the program
// writes: the value from before is kept.
void TakeFields(const HeaderBytes& bytes, HeaderState& header, FormValues& form) {
  if (bytes[3] == 1 || bytes[3] == 2) header.headerVersion = bytes[3];
  form.decryptionMethod = Text(bytes[5] == 0 ? kAutomatic : kDirectEntry);
  if (bytes[6] < kLetters.size()) header.headerCodingType = Text(1, kLetters[bytes[6]]);
  if (bytes[7] >= 1 && bytes[7] <= 9) header.codingDigitText = Text(1, static_cast<char>('0' + bytes[7]));
  header.headerCodingType += header.codingDigitText;
}

}  // namespace

void BuildHeader(HeaderState& header, const FormValues& form) {
  HeaderBytes& bytes = header.fileHeader;
  for (size_t i = 0; i < kFormatMark.size(); ++i) bytes[i] = static_cast<uint8_t>(kFormatMark[i]);
  bytes[3] = kWrittenVersion;
  bytes[4] = 0;
  bytes[5] = form.decryptionMethod == kAutomatic ? 0 : 1;
  const Text& codingType = form.codingType;
  const size_t letter = codingType.empty() ? std::string_view::npos : kLetters.find(codingType[0]);
  if (letter != std::string_view::npos) bytes[6] = static_cast<uint8_t>(letter);
  header.codingDigitText = codingType.size() > 1 ? codingType.substr(1, 1) : Text();
  const char digit = header.codingDigitText.empty() ? '0' : header.codingDigitText[0];
  header.codingDigitValue = digit >= '0' && digit <= '9' ? static_cast<uint8_t>(digit - '0') : 0;
  bytes[7] = header.codingDigitValue;
}

void WriteHeader(OutputFile& file, const HeaderBytes& header) { file.Write(header.data(), header.size()); }

bool ReadHeader(Ui& ui, HeaderState& header, FormValues& form, InputFile& file) {
  HeaderBytes bytes{};
  // A file too short for a header is as foreign as one with a wrong mark.
  const bool complete = file.Read(bytes.data(), bytes.size()) == bytes.size();
  const bool valid = complete && HasValidFrame(bytes) && HasDecryptableCodingType(bytes);
  if (!valid) ShowForeignFile(ui);
  if (complete) TakeFields(bytes, header, form);
  return valid;
}

}  // namespace domavex
