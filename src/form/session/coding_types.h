// The form's coding types: the table page 5 accepts entries from and
// lists, and the variant the chosen coding type maps to. Which types
// encrypt and which key opens a file are the format's rules
// (format/coding_type.h); this is what the form keeps of them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/text/cp437.h"

namespace domavex {

inline constexpr size_t kAllowedCodingTypeEntries = 100;
using AllowedCodingTypes = std::array<Text, kAllowedCodingTypeEntries>;

// Entries 1 to 9 get the coding types that encrypt, "A1" to "A9"; the
// others are left as they are.
void FillAllowedCodingTypes(AllowedCodingTypes& allowed);
// Exactly equal to one of entries 1 to 99; the last entry is never
// compared.
bool IsAllowedCodingType(const AllowedCodingTypes& allowed, const Text& codingType);
// The variant the coding type encrypts with, or current for a text that
// names none.
int16_t SelectCipherVariant(int16_t current, std::string_view codingType);

}  // namespace domavex
