// The locale decides how the terminal's characters are written: curses
// writes them in the character set of LC_CTYPE.
#pragma once

#include <string_view>

#include "platform/terminal/glyphs.h"

namespace domavex {

// True for the names a UTF-8 codeset goes by.
bool IsUtf8Codeset(std::string_view codeset);

// True for the names of the locale that stands for none chosen.
bool IsUnchosenLocale(std::string_view name);

// Whether the character set of the current LC_CTYPE has c, printable.
bool CurrentCharacterSetHas(char32_t c);

// Takes the user's locale, in whatever character set it names; where none
// is chosen (C or POSIX, as in a bare cron or CI environment) that of
// C.UTF-8 when the system has it, since most terminals are UTF-8. Returns
// how the glyphs are to be drawn.
GlyphTable SetUpLocale();

}  // namespace domavex
