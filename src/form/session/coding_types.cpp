#include "form/session/coding_types.h"

#include "format/coding_type.h"

namespace domavex {

void FillAllowedCodingTypes(AllowedCodingTypes& allowed) {
  for (int16_t variant = 1; variant <= kVariantCount; ++variant) {
    allowed[static_cast<size_t>(variant - 1)] = EncryptingCodingType(variant);
  }
}

bool IsAllowedCodingType(const AllowedCodingTypes& allowed, const Text& codingType) {
  for (size_t i = 0; i + 1 < kAllowedCodingTypeEntries; ++i) {
    if (allowed[i] == codingType) return true;
  }
  return false;
}

int16_t SelectCipherVariant(int16_t current, std::string_view codingType) {
  return EncryptingVariant(codingType).value_or(current);
}

}  // namespace domavex
