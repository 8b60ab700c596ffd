// What the input form collects for one conversion. The form owns the
// values; the conversion core reads them, and ReadHeader sets the method.
#pragma once

#include <cstdint>

#include "platform/text/cp437.h"

namespace domavex {

inline constexpr std::string_view kEncrypt = "V";
inline constexpr std::string_view kDecrypt = "E";
inline constexpr std::string_view kAutomatic = "A";
inline constexpr std::string_view kDirectEntry = "D";

struct FormValues {
  Text conversionMode;    // "V" or "E"
  Text plainFileName;     // as typed, at most 70 characters
  Text cipherFileName;
  int64_t sourceFileSize = 0;
  Text decryptionMethod;  // "A" or "D"
  Text codingType;        // two characters after normalisation
};

inline bool IsEncrypting(const FormValues& form) { return form.conversionMode == kEncrypt; }

}  // namespace domavex
