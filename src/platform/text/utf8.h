// UTF-8 as the programs read it from outside: keys from the terminal, file
// names, the source's own literals. One rule says where a character begins
// and ends: only a well-formed sequence is one, so that no overlong form, no
// surrogate and nothing past U+10FFFF passes for a character it is not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace domavex {

constexpr bool IsUtf8Continuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// How many bytes a sequence that begins with lead takes, 1 for ASCII; 0 for
// a byte that begins none: a continuation byte, C0, C1 and F5 to FF.
constexpr size_t Utf8LengthOf(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The length of the well-formed sequence at text[at]; 0 when the bytes there
// are none: cut short, broken off, overlong, a surrogate or past U+10FFFF.
constexpr size_t Utf8SequenceAt(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const size_t length = Utf8LengthOf(byte(at));
  if (length == 0 || text.size() - at < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if (!IsUtf8Continuation(byte(at + i))) return 0;
  }
  const uint8_t lead = byte(at);
  const uint8_t next = length > 1 ? byte(at + 1) : 0;
  if (lead == 0xE0 && next < 0xA0) return 0;   // overlong
  if (lead == 0xED && next >= 0xA0) return 0;  // surrogates
  if (lead == 0xF0 && next < 0x90) return 0;   // overlong
  if (lead == 0xF4 && next >= 0x90) return 0;  // past U+10FFFF
  return length;
}

// Decodes the character at pos and advances past it. Bytes that are no
// well-formed sequence give U+FFFD, one byte at a time.
constexpr char32_t DecodeUtf8(std::string_view text, size_t& pos) {
  const size_t length = Utf8SequenceAt(text, pos);
  if (length == 0) {
    ++pos;
    return U'\uFFFD';
  }
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  char32_t c = length == 1 ? byte(pos) : byte(pos) & (0x7Fu >> length);
  for (size_t i = 1; i < length; ++i) c = (c << 6) | (byte(pos + i) & 0x3Fu);
  pos += length;
  return c;
}

}  // namespace domavex
