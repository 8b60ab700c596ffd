/*
 * Chooses the character set for terminal output and, from it, the table the glyphs are drawn with.
 */
#include "platform/terminal/locale_setup.h"

#include <langinfo.h>

#include <climits>
#include <clocale>
#include <cwchar>
#include <cwctype>

namespace domavex {

bool IsUtf8Codeset(std::string_view codeset) {
  return codeset == "UTF-8" || codeset == "utf-8" || codeset == "UTF8" || codeset == "utf8";
}

bool IsUnchosenLocale(std::string_view name) { return name == "C" || name == "POSIX"; }

bool CurrentCharacterSetHas(char32_t c) {
  const auto wide = static_cast<wchar_t>(c);
  if (!std::iswprint(static_cast<wint_t>(wide))) return false;
  char bytes[MB_LEN_MAX];
  // A fresh state for each call, so no shift state from an earlier conversion affects the answer.
  std::mbstate_t state{};
  return std::wcrtomb(bytes, wide, &state) != static_cast<size_t>(-1);
}

GlyphTable SetUpLocale() {
  std::setlocale(LC_ALL, "");
  if (IsUtf8Codeset(nl_langinfo(CODESET))) return GlyphTable::Unicode();
  // Only the character set: messages stay in the user's language.
  if (IsUnchosenLocale(std::setlocale(LC_CTYPE, nullptr))) {
    // setlocale returns null and leaves the locale unchanged for a name the system lacks, so the
    // second spelling is tried next.
    for (const char* name : {"C.UTF-8", "C.utf8"}) {
      if (std::setlocale(LC_CTYPE, name) && IsUtf8Codeset(nl_langinfo(CODESET))) {
        return GlyphTable::Unicode();
      }
    }
  }
  // The function is handed over as the test, which asks about the LC_CTYPE then in force.
  return GlyphTable(CurrentCharacterSetHas);
}

}  // namespace domavex
