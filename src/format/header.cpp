/*
 * Fills, reads and judges the leading bytes of an encrypted file. FillHeader writes the current
 * version, while JudgeHeader also accepts version 1 and returns the first fault it meets, which
 * HeaderFaultReason turns into a phrase. The letter and digit readers look at their own byte
 * alone, so they also give values from a header that JudgeHeader refuses.
 */
#include "format/header.h"

#include "platform/text/for_translation.h"

namespace domavex {
namespace {

constexpr std::string_view kFormatMark = "ZUL";

// 0 does not count: it is what CodingDigitValue gives for a text without a digit.
bool IsDigitValue(uint8_t value) { return value >= 1 && value <= 9; }

}  // namespace

uint8_t CodingDigitValue(const Text& codingType) {
  const char digit = codingType.size() > 1 ? codingType[1] : '0';
  return digit >= '0' && digit <= '9' ? static_cast<uint8_t>(digit - '0') : 0;
}

void FillHeader(HeaderBytes& bytes, bool directEntry, const Text& codingType) {
  for (size_t i = 0; i < kFormatMark.size(); ++i) bytes[i] = static_cast<uint8_t>(kFormatMark[i]);
  bytes[kVersionByte] = kWrittenVersion;
  bytes[kMinorVersionByte] = 0;
  bytes[kMethodByte] = directEntry ? 1 : 0;
  const size_t letter =
      codingType.empty() ? std::string_view::npos : kCodingLetters.find(codingType[0]);
  // The index is stored, not the character: "C4" puts 2 here and 4 in the digit byte.
  if (letter != std::string_view::npos) bytes[kLetterByte] = static_cast<uint8_t>(letter);
  bytes[kDigitByte] = CodingDigitValue(codingType);
}

std::optional<char> HeaderLetter(const HeaderBytes& bytes) {
  if (bytes[kLetterByte] >= kCodingLetters.size()) return std::nullopt;
  return kCodingLetters[bytes[kLetterByte]];
}

std::optional<char> HeaderDigit(const HeaderBytes& bytes) {
  if (!IsDigitValue(bytes[kDigitByte])) return std::nullopt;
  return static_cast<char>('0' + bytes[kDigitByte]);
}

std::optional<Text> HeaderCodingType(const HeaderBytes& bytes) {
  const auto letter = HeaderLetter(bytes);
  const auto digit = HeaderDigit(bytes);
  // Half a coding type is none: letter byte 3 with digit byte 0 gives nothing, not "D".
  if (!letter || !digit) return std::nullopt;
  return Text{*letter, *digit};
}

// Version 2 files are decrypted with the variant their coding type names,
// and only "A1" to "A9" name one; version 1 files always use variant 1.
// A direct-entry file must name a coding type that can be typed, or no
// entry could ever open it.
HeaderFault JudgeHeader(const uint8_t* bytes, size_t count) {
  // Must come first: the checks below read as far as index 7 without looking at count again.
  if (count < kHeaderSize) return HeaderFault::TooShort;
  if (std::string_view(reinterpret_cast<const char*>(bytes), kFormatMark.size()) != kFormatMark) {
    return HeaderFault::WrongMark;
  }
  const uint8_t version = bytes[kVersionByte];
  if (version != 1 && version != 2) return HeaderFault::UnknownVersion;
  if (bytes[kMinorVersionByte] != 0) return HeaderFault::UnknownMinorVersion;
  const bool letterA = bytes[kLetterByte] == 0;
  const bool digit = IsDigitValue(bytes[kDigitByte]);
  // Letter byte 1 with digit byte 5, "B5", is refused in version 2 but gets past this check in
  // version 1.
  if (version == 2 && !(letterA && digit)) return HeaderFault::CodingTypeNotDecryptable;
  const bool letter = bytes[kLetterByte] < kCodingLetters.size();
  // Only version 1 can still fail here, since version 2 has just been held to A1 to A9. With
  // direct entry "D7" passes, but letter byte 10 or digit byte 0 does not.
  if (bytes[kMethodByte] != 0 && !(letter && digit)) {
    return HeaderFault::DirectEntryCodingTypeOutOfRange;
  }
  return HeaderFault::None;
}

const char* HeaderFaultReason(HeaderFault fault) {
  switch (fault) {
    case HeaderFault::None:
      return ForTranslation("a zul file");
    case HeaderFault::TooShort:
      return ForTranslation("too short for a header (80 bytes)");
    case HeaderFault::WrongMark:
      return ForTranslation("no ZUL mark");
    case HeaderFault::UnknownVersion:
      return ForTranslation("unknown format version");
    case HeaderFault::UnknownMinorVersion:
      return ForTranslation("unknown minor version");
    case HeaderFault::CodingTypeNotDecryptable:
      return ForTranslation("coding type not one of A1 to A9");
    case HeaderFault::DirectEntryCodingTypeOutOfRange:
      return ForTranslation("direct entry with a coding type that cannot be typed");
  }
  // Reached only by a value that is no enumerator, as each of them returns above.
  return ForTranslation("unknown fault");
}

}  // namespace domavex
