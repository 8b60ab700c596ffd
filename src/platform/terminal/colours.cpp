#include "platform/terminal/colours.h"

#include <array>
#include <cstddef>

namespace domavex {
namespace {

// PC colour order (blue, green, cyan, red, ...) to the terminal's (red,
// green, yellow, blue, ...).
constexpr std::array<int16_t, 8> kPcToCurses = {0, 4, 2, 6, 1, 5, 3, 7};

// How light each PC colour looks, for a text colour that stands out on a
// background.
constexpr std::array<int, 16> kLightness = {0, 2, 5, 7, 3, 4, 6, 10, 8, 9, 12, 14, 11, 13, 15, 16};

// Without colours each background shows as normal or reverse video, so
// that a text looks like the window it is written in. The form's own
// surfaces, the cyan main screen and the blue windows of its pages and
// questions, are normal; light grey (the field being edited, the title and
// run windows, the status message) and the backgrounds of the boxes that
// open over the form (notices and STOP boxes on black, help on green, the
// list of coding types on red) are reverse, so that each stands out from
// what it covers. Two looks cannot part three surfaces: a blue window over
// the main screen shows by its frame alone. By background: black, blue,
// green, cyan, red, magenta, brown, light grey.
constexpr std::array<bool, 8> kReverseBackground = {true, false, true, false,
                                                    true, true,  true, true};

int16_t CursesColour(int pc) {
  return static_cast<int16_t>(kPcToCurses[static_cast<size_t>(pc & 7)] + (pc & 8));
}

}  // namespace

CellStyle StyleFor(uint8_t attribute, int terminalColours) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  const bool brightBackground = (attribute & 0x80) != 0;
  if (terminalColours >= 16) {
    return {CursesColour(foreground), CursesColour(background + (brightBackground ? 8 : 0)), false,
            false};
  }
  if (terminalColours >= 8) {
    // A bright background shows as its dark self; where that is the
    // foreground's colour, the text takes the contrasting one.
    if (brightBackground && (foreground & 7) == background && foreground != background + 8) {
      return {CursesColour(kLightness[static_cast<size_t>(background)] >= 5 ? 0 : 7),
              CursesColour(background), false, false};
    }
    return {CursesColour(foreground & 7), CursesColour(background), foreground >= 8, false};
  }
  const bool reverse = kReverseBackground[static_cast<size_t>(background)];
  return {-1, -1, !reverse && foreground >= 8, reverse};
}

ColourUse ColourUseFor(const char* noColour) {
  return noColour != nullptr && *noColour != '\0' ? ColourUse::Monochrome
                                                  : ColourUse::TerminalColours;
}

}  // namespace domavex
