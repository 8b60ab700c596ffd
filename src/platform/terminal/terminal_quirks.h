// What one kind of terminal does beyond its terminfo description, chosen
// once at start from the terminal type, so that no other place looks at
// TERM.
#pragma once

#include <string>
#include <string_view>

namespace domavex {

struct TerminalQuirks {
  // The Linux console: its bell's pitch and duration can be set, so a
  // tone sounds at its own pitch for its own time.
  bool consoleBellTones = false;
  // The Linux console paints its own colours in the VGA's palette, so
  // the PC's pairs show there as they are.
  bool vgaPalette = false;
};

TerminalQuirks QuirksFor(std::string_view terminalType);

// The Linux console's bell set to hertz for milliseconds (at most 1999,
// the longest the console takes), to be followed by the bell itself.
std::string ConsoleBellSetting(int hertz, int milliseconds);

// The Linux console's bell put back to its own pitch and duration.
inline constexpr std::string_view kConsoleBellDefaults = "\x1b[10]\x1b[11]";

}  // namespace domavex
