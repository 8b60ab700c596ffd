// The header as the interactive program keeps it: the header it last built,
// the values it last read, and the "Falsche Datei" box for a foreign file.
#pragma once

#include <cstdint>

#include "form/conversion/form_values.h"
#include "format/header.h"
#include "platform/files/form_files.h"

namespace domavex {

struct Ui;

struct HeaderState {
  HeaderBytes fileHeader{};
  int16_t headerVersion = 0;
  Text headerCodingType;
  Text codingDigitText;
};

void BuildHeader(HeaderState& header, const FormValues& form);
void WriteHeader(OutputFile& file, const HeaderBytes& header);
// Reads and checks the header at the start of file; shows the
// "Falsche Datei" box and returns false for a foreign file. Sets the
// version, the method (in form) and the coding type from the bytes read.
bool ReadHeader(Ui& ui, HeaderState& header, FormValues& form, InputFile& file);

}  // namespace domavex
