// How a PC attribute byte (background * 16 + foreground, bit 7 the bright
// background) is shown on a terminal with a given number of colours.
#pragma once

#include <cstdint>

namespace domavex {

struct CellStyle {
  // Curses colour numbers (0-7 normal, 8-15 bright), or -1 on a terminal
  // without colours.
  int16_t foreground = -1;
  int16_t background = -1;
  bool bold = false;
  bool reverse = false;
  bool operator==(const CellStyle&) const = default;
};

// terminalColours: 16 or more shows all sixteen PC colours and the bright
// background; 8 shows bright foregrounds as bold; fewer shows each
// background as normal or reverse video, the same for every text on it,
// and bright text bold on normal video.
CellStyle StyleFor(uint8_t attribute, int terminalColours);

// Whether the terminal's colours are used at all. NO_COLOR set to anything
// but the empty string asks for none: the cells are then drawn as on a
// monochrome terminal, so every window and field stays visible.
enum class ColourUse { TerminalColours, Monochrome };

// The choice for the value of NO_COLOR (null when it is not set).
ColourUse ColourUseFor(const char* noColour);

}  // namespace domavex
