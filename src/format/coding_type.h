// The coding type, a letter and a digit that name the key of a file: the
// rules both programs share. "A1" to "A9" encrypt, each with the cipher
// variant of its digit; a header may name the letters "A" to "J". Which
// key opens a file is decided here, once.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/text/cp437.h"

namespace domavex {

// Letter indices 0 to 9 stand for "A" to "J".
inline constexpr std::string_view kCodingLetters = "ABCDEFGHIJ";
// The digits a coding type ends in, each standing for its value.
inline constexpr std::string_view kCodingDigits = "123456789";
// The letter of the coding types that encrypt, one for each digit.
inline constexpr char kEncryptingLetter = 'A';
inline constexpr int16_t kVariantCount = static_cast<int16_t>(kCodingDigits.size());
// Every version 1 file was encrypted with the key of A1.
inline constexpr int16_t kFirstVariant = 1;

// A coding type as given on a command line: a coding letter in either case
// and a digit, upper-cased; nothing for anything else.
std::optional<Text> ParseCodingType(std::string_view given);

// The variant a coding type encrypts with: i for "A" and the digit of i;
// nothing for any other text, which encrypts with no key.
std::optional<int16_t> EncryptingVariant(std::string_view codingType);
// The coding type of variant 1 to 9.
Text EncryptingCodingType(int16_t variant);

// The coding type whose key opens a file: the header's own for automatic
// decryption, the one typed for direct entry (which must be the header's).
std::string_view OpeningCodingType(bool directEntry, std::string_view headerType,
                                   std::string_view typed);
// Whether a file of this version opens with A1's key, whatever coding type
// its header names.
bool OpensWithFirstKey(int version);
// The variant that decrypts a file of this version: A1's for version 1,
// otherwise openingVariant, that of the coding type that opens it.
int16_t DecryptingVariant(int version, int16_t openingVariant);

}  // namespace domavex
