/*
 * Checks coding types and turns them into cipher variants and back. For opening a file,
 * OpeningCodingType picks the text, and DecryptingVariant uses the variant passed to it unless the
 * file is version 1.
 */
#include "format/coding_type.h"

namespace domavex {

std::optional<Text> ParseCodingType(std::string_view given) {
  if (given.size() != 2) return std::nullopt;
  // a to z by hand: toupper follows the locale, and a Turkish one keeps i.
  const char letter =
      given[0] >= 'a' && given[0] <= 'z' ? static_cast<char>(given[0] - 'a' + 'A') : given[0];
  // Tested after the upper-casing, so "c5" passes and comes back as "C5".
  if (kCodingLetters.find(letter) == std::string_view::npos) return std::nullopt;
  if (kCodingDigits.find(given[1]) == std::string_view::npos) return std::nullopt;
  return Text{letter, given[1]};
}

std::optional<int16_t> EncryptingVariant(std::string_view codingType) {
  if (codingType.size() != 2 || codingType[0] != kEncryptingLetter) return std::nullopt;
  // The position is one below the variant: "A3" finds 2 and gives 3.
  const size_t digit = kCodingDigits.find(codingType[1]);
  if (digit == std::string_view::npos) return std::nullopt;
  return static_cast<int16_t>(digit + 1);
}

Text EncryptingCodingType(int16_t variant) {
  // Needs a variant from 1 to 9, unchecked here: 9 reads the last digit, at index 8.
  return Text{kEncryptingLetter, kCodingDigits[static_cast<size_t>(variant - 1)]};
}

std::string_view OpeningCodingType(bool directEntry, std::string_view headerType,
                                   std::string_view typed) {
  return directEntry ? typed : headerType;
}

bool OpensWithFirstKey(int version) { return version == 1; }

int16_t DecryptingVariant(int version, int16_t openingVariant) {
  return OpensWithFirstKey(version) ? kFirstVariant : openingVariant;
}

}  // namespace domavex
