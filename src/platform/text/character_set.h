// The character set that text outside the program is in: the bytes the
// terminal sends and the names the file system holds. It is the one the
// locale names (nl_langinfo(CODESET)), whichever iconv knows: UTF-8, a
// Latin-1 terminal's ISO-8859-1, KOI8-R, EUC-JP and so on.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/cp437.h"

namespace domavex {

class CharacterSet {
 public:
  static CharacterSet Utf8();
  // Nothing when iconv does not know the name.
  static std::optional<CharacterSet> Named(std::string_view codeset);
  // The set of the current LC_CTYPE. Where that is ASCII (the C and POSIX
  // locales) UTF-8, which spells ASCII the same and every name beyond it
  // as most systems hold them.
  static CharacterSet OfLocale();

  const std::string& Name() const { return name_; }

  // The bytes of a code page 437 text in this set, each control byte as
  // itself; nothing when the set lacks one of its characters.
  std::optional<std::string> Encode(std::string_view cp437) const;
  // The code page 437 text of bytes in this set; nothing when they are
  // not the set's or hold a character that code page 437 lacks.
  std::optional<Text> Decode(std::string_view bytes) const;

 private:
  explicit CharacterSet(std::string name) : name_(std::move(name)) {}
  std::string name_;
};

// Reads the characters of a set one at a time, as a terminal sends them.
class CharacterReader {
 public:
  explicit CharacterReader(const CharacterSet& set);

  enum class Outcome { Character, Incomplete, Invalid };
  struct Read {
    Outcome outcome;
    size_t length = 0;     // the bytes the character takes
    char32_t unicode = 0;  // for a Character
  };
  // The character that bytes begin with: Incomplete while more bytes may
  // finish it, Invalid when they begin none.
  Read First(std::string_view bytes) const;

 private:
  struct Closer {
    void operator()(void* handle) const;
  };
  std::unique_ptr<void, Closer> toUnicode_;
};

}  // namespace domavex
