#include "platform/terminal/locale_setup.h"

#include <langinfo.h>

#include <clocale>

namespace domavex {

bool IsUtf8Codeset(std::string_view codeset) {
  return codeset == "UTF-8" || codeset == "utf-8" || codeset == "UTF8" || codeset == "utf8";
}

GlyphMode SetUpLocale() {
  std::setlocale(LC_ALL, "");
  if (IsUtf8Codeset(nl_langinfo(CODESET))) return GlyphMode::Unicode;
  // Only the character set: messages stay in the user's language.
  for (const char* name : {"C.UTF-8", "C.utf8"}) {
    if (std::setlocale(LC_CTYPE, name) && IsUtf8Codeset(nl_langinfo(CODESET))) {
      return GlyphMode::Unicode;
    }
  }
  return GlyphMode::Ascii;
}

}  // namespace domavex
