// What the input form collects for one conversion. The form owns the
// values; the run reads them, and ReadHeader sets the method.
#pragma once

#include <cstdint>

#include "platform/text/cp437.h"

namespace domavex {

inline constexpr std::string_view kEncrypt = "V";
inline constexpr std::string_view kDecrypt = "E";
inline constexpr std::string_view kAutomatic = "A";
inline constexpr std::string_view kDirectEntry = "D";

struct FormValues {
  Text conversionMode;  // "V" or "E"
  Text plainFileName;   // as typed, at most 70 characters
  Text cipherFileName;
  int64_t sourceFileSize = 0;
  Text decryptionMethod;  // "A" or "D"
  Text codingType;        // two characters after normalisation
  // The variant the coding type that opens or encrypts the file was
  // mapped to: 0 until one was, then kept from one conversion to the next.
  int16_t cipherVariant = 0;
};

inline bool IsEncrypting(const FormValues& form) { return form.conversionMode == kEncrypt; }

}  // namespace domavex
