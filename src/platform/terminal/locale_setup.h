// The locale decides how the terminal's characters are written: curses
// shows Unicode only under a UTF-8 codeset.
#pragma once

#include <string_view>

#include "platform/terminal/glyphs.h"

namespace domavex {

// True for the names a UTF-8 codeset goes by.
bool IsUtf8Codeset(std::string_view codeset);

// Takes the user's locale; where its character set is not UTF-8, that of
// C.UTF-8 when the system has it. Returns how glyphs are to be drawn.
GlyphMode SetUpLocale();

}  // namespace domavex
