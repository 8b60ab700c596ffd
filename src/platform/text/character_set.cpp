#include "platform/text/character_set.h"

#include <iconv.h>
#include <langinfo.h>

#include <array>
#include <cerrno>

namespace domavex {
namespace {

constexpr std::string_view kUtf8 = "UTF-8";
// iconv's name for four bytes a character, with no byte-order mark.
constexpr const char* kUnicode = "UTF-32LE";

bool IsAscii(std::string_view codeset) {
  return codeset == "ANSI_X3.4-1968" || codeset == "ASCII" || codeset == "US-ASCII";
}

bool IsUtf8(std::string_view codeset) {
  return codeset == "UTF-8" || codeset == "utf-8" || codeset == "UTF8" || codeset == "utf8";
}

iconv_t Open(const std::string& to, const std::string& from) {
  return iconv_open(to.c_str(), from.c_str());
}

bool Opened(iconv_t handle) { return handle != reinterpret_cast<iconv_t>(-1); }

// All of bytes converted; nothing when one of them cannot be.
std::optional<std::string> Convert(const std::string& to, const std::string& from,
                                   std::string_view bytes) {
  const iconv_t handle = Open(to, from);
  if (!Opened(handle)) return std::nullopt;
  std::string out;
  std::array<char, 256> chunk{};
  char* in = const_cast<char*>(bytes.data());  // iconv's type; it only reads
  size_t inLeft = bytes.size();
  bool whole = true;
  for (;;) {
    char* next = chunk.data();
    size_t room = chunk.size();
    // The last round, with no input, ends a set that keeps a shift state.
    const size_t done = inLeft > 0 ? iconv(handle, &in, &inLeft, &next, &room)
                                   : iconv(handle, nullptr, nullptr, &next, &room);
    out.append(chunk.data(), static_cast<size_t>(next - chunk.data()));
    if (done != static_cast<size_t>(-1)) {
      if (inLeft == 0 && room == chunk.size()) break;
      continue;
    }
    if (errno == E2BIG) continue;
    whole = false;  // EILSEQ, or EINVAL: cut short
    break;
  }
  iconv_close(handle);
  if (!whole) return std::nullopt;
  return out;
}

}  // namespace

CharacterSet CharacterSet::Utf8() { return CharacterSet(std::string(kUtf8)); }

std::optional<CharacterSet> CharacterSet::Named(std::string_view codeset) {
  if (IsUtf8(codeset)) return Utf8();
  const std::string name(codeset);
  const iconv_t handle = Open(kUnicode, name);
  if (!Opened(handle)) return std::nullopt;
  iconv_close(handle);
  return CharacterSet(name);
}

CharacterSet CharacterSet::OfLocale() {
  const std::string_view codeset = nl_langinfo(CODESET);
  if (IsAscii(codeset)) return Utf8();
  return Named(codeset).value_or(Utf8());
}

std::optional<std::string> CharacterSet::Encode(std::string_view cp437) const {
  const std::string utf8 = Cp437ToUtf8(cp437, true);
  if (name_ == kUtf8) return utf8;
  return Convert(name_, std::string(kUtf8), utf8);
}

std::optional<Text> CharacterSet::Decode(std::string_view bytes) const {
  std::optional<std::string> utf8 =
      name_ == kUtf8 ? std::string(bytes) : Convert(std::string(kUtf8), name_, bytes);
  if (!utf8) return std::nullopt;
  Text text;
  for (size_t pos = 0; pos < utf8->size();) {
    // Below 0x80 a byte stands for itself; above it only the characters
    // 0x80-0xFF of the code page (a malformed sequence decodes to U+FFFD,
    // which it lacks).
    const auto code = UnicodeToCp437(DecodeUtf8(*utf8, pos));
    if (!code) return std::nullopt;
    text.push_back(static_cast<char>(*code));
  }
  return text;
}

void CharacterReader::Closer::operator()(void* handle) const {
  iconv_close(static_cast<iconv_t>(handle));
}

CharacterReader::CharacterReader(const CharacterSet& set) {
  const iconv_t handle = Open(kUnicode, set.Name());
  // A set that CharacterSet let through is one iconv knows.
  if (Opened(handle)) toUnicode_.reset(handle);
}

CharacterReader::Read CharacterReader::First(std::string_view bytes) const {
  if (!toUnicode_ || bytes.empty()) return {Outcome::Invalid};
  const auto handle = static_cast<iconv_t>(toUnicode_.get());
  iconv(handle, nullptr, nullptr, nullptr, nullptr);  // from the initial state
  std::array<unsigned char, 4> unit{};
  char* in = const_cast<char*>(bytes.data());  // iconv's type; it only reads
  size_t inLeft = bytes.size();
  char* out = reinterpret_cast<char*>(unit.data());
  size_t room = unit.size();  // one character's room: it stops after the first
  const size_t done = iconv(handle, &in, &inLeft, &out, &room);
  if (room == 0) {
    const char32_t unicode = unit[0] | unit[1] << 8 | unit[2] << 16 | char32_t{unit[3]} << 24;
    return {Outcome::Character, bytes.size() - inLeft, unicode};
  }
  if (done == static_cast<size_t>(-1) && errno == EINVAL) return {Outcome::Incomplete};
  return {Outcome::Invalid};
}

}  // namespace domavex
