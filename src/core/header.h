// The 80-byte header of every encrypted file: format mark "ZUL", version,
// decryption method and coding type.
#pragma once

#include <array>
#include <cstdint>

#include "core/form_values.h"
#include "platform/files.h"

namespace domavex {

struct Ui;

inline constexpr size_t kHeaderSize = 80;
using HeaderBytes = std::array<uint8_t, kHeaderSize>;

struct HeaderState {
  HeaderBytes fileHeader{};
  int16_t headerVersion = 0;
  Text headerCodingType;
  Text codingDigitText;
  uint8_t codingDigitValue = 0;
};

void BuildHeader(HeaderState& header, const FormValues& form);
void WriteHeader(OutputFile& file, const HeaderBytes& header);
// Reads and checks the header at the start of file; shows the
// "Falsche Datei" box and returns false for a foreign file. Sets the
// version, the method (in form) and the coding type from the bytes read.
bool ReadHeader(Ui& ui, HeaderState& header, FormValues& form, InputFile& file);

}  // namespace domavex
