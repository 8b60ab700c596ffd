// The 80-byte header of every encrypted file as bytes: format mark "ZUL",
// version, decryption method and coding type, then 72 reserved bytes. One
// rule decides whether a header is ours, and says why not.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "format/coding_type.h"
#include "platform/text/cp437.h"

namespace domavex {

inline constexpr size_t kHeaderSize = 80;
using HeaderBytes = std::array<uint8_t, kHeaderSize>;

inline constexpr size_t kVersionByte = 3;
inline constexpr size_t kMinorVersionByte = 4;
inline constexpr size_t kMethodByte = 5;
inline constexpr size_t kLetterByte = 6;
inline constexpr size_t kDigitByte = 7;

inline constexpr uint8_t kWrittenVersion = 2;

// Bytes 1 to 8 from the method and the coding type; bytes 9 to 80 are left
// as they are. A first character that is no coding letter leaves byte 7 as
// it was; a second character that is no digit gives byte 8 the value 0.
void FillHeader(HeaderBytes& bytes, bool directEntry, const Text& codingType);
// The numeric value of the coding type's digit, 0 when it has none.
uint8_t CodingDigitValue(const Text& codingType);

// Why a file is not one of ours; None when it is.
enum class HeaderFault {
  None,
  TooShort,
  WrongMark,
  UnknownVersion,
  UnknownMinorVersion,
  CodingTypeNotDecryptable,
  DirectEntryCodingTypeOutOfRange,
};

// The verdict on the first count bytes of a file (all of it when shorter
// than a header).
HeaderFault JudgeHeader(const uint8_t* bytes, size_t count);
// A short English phrase for the fault, marked for the message catalogue:
// zul shows its translation.
const char* HeaderFaultReason(HeaderFault fault);

inline bool IsDirectEntry(const HeaderBytes& bytes) { return bytes[kMethodByte] != 0; }
// The letter and the digit the header names, each when it is one the
// system writes.
std::optional<char> HeaderLetter(const HeaderBytes& bytes);
std::optional<char> HeaderDigit(const HeaderBytes& bytes);
// Both together, when both are.
std::optional<Text> HeaderCodingType(const HeaderBytes& bytes);

}  // namespace domavex
