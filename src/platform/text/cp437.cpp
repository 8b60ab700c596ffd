/*
 * Converts between code page 437 bytes and UTF-8, one character at a time, through the header's
 * table.
 */
#include "platform/text/cp437.h"

namespace domavex {

void AppendUtf8(std::string& out, char32_t c) {
  auto put = [&](uint32_t v) { out.push_back(static_cast<char>(v)); };
  const auto v = static_cast<uint32_t>(c);
  if (v < 0x80) {
    put(v);
  } else if (v < 0x800) {
    // Two bytes: U+00DF gives 0xC3 0x9F.
    put(0xC0 | (v >> 6));
    put(0x80 | (v & 0x3F));
  } else if (v < 0x10000) {
    put(0xE0 | (v >> 12));
    put(0x80 | ((v >> 6) & 0x3F));
    put(0x80 | (v & 0x3F));
  } else {
    put(0xF0 | (v >> 18));
    put(0x80 | ((v >> 12) & 0x3F));
    put(0x80 | ((v >> 6) & 0x3F));
    put(0x80 | (v & 0x3F));
  }
}

std::string Cp437ToUtf8(std::string_view text, bool asFileName) {
  std::string out;
  out.reserve(text.size() * 2);
  for (const char ch : text) {
    const auto b = static_cast<uint8_t>(ch);
    // A file name keeps byte 0x0D as it is; for the screen it becomes U+266A.
    if (asFileName && b < 0x80) {
      out.push_back(ch);
    } else {
      AppendUtf8(out, kCp437ToUnicode[b]);
    }
  }
  return out;
}

Text Utf8ToCp437(std::string_view utf8) {
  Text out;
  size_t pos = 0;
  while (pos < utf8.size()) {
    // DecodeUtf8 moves pos on by at least one byte, so the loop ends. A malformed byte decodes to
    // U+FFFD, which the table lacks, and becomes '?'.
    const auto code = UnicodeToCp437(DecodeUtf8(utf8, pos));
    out.push_back(code ? static_cast<char>(*code) : '?');
  }
  return out;
}

}  // namespace domavex
