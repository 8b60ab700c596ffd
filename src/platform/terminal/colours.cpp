#include "platform/terminal/colours.h"

#include <cstddef>
#include <cstdlib>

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

// The levels of each channel in the 256-colour cube, and the grey ramp's
// first level and step.
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};
constexpr int kFirstGrey = 8, kGreyStep = 10, kGreys = 24;

int16_t CursesColour(int pc) {
  return static_cast<int16_t>(kPcToCurses[static_cast<size_t>(pc & 7)] + (pc & 8));
}

int Channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

int NearestCubeLevel(int value) {
  size_t best = 0;
  for (size_t i = 1; i < kCubeLevels.size(); ++i) {
    if (std::abs(kCubeLevels[i] - value) < std::abs(kCubeLevels[best] - value)) best = i;
  }
  return static_cast<int>(best);
}

int SquaredDistance(uint32_t rgb, int red, int green, int blue) {
  const int r = Channel(rgb, 16) - red, g = Channel(rgb, 8) - green, b = Channel(rgb, 0) - blue;
  return r * r + g * g + b * b;
}

CellStyle EightColourStyle(int foreground, int background, bool brightBackground) {
  // A bright background shows as its dark self; where that is the
  // foreground's colour, the text takes the contrasting one.
  if (brightBackground && (foreground & 7) == background && foreground != background + 8) {
    return {CursesColour(kLightness[static_cast<size_t>(background)] >= 5 ? 0 : 7),
            CursesColour(background), false, false};
  }
  return {CursesColour(foreground & 7), CursesColour(background), foreground >= 8, false};
}

}  // namespace

int Nearest256(uint32_t rgb) {
  const int r = NearestCubeLevel(Channel(rgb, 16));
  const int g = NearestCubeLevel(Channel(rgb, 8));
  const int b = NearestCubeLevel(Channel(rgb, 0));
  int best = 16 + 36 * r + 6 * g + b;
  int bestDistance =
      SquaredDistance(rgb, kCubeLevels[static_cast<size_t>(r)], kCubeLevels[static_cast<size_t>(g)],
                      kCubeLevels[static_cast<size_t>(b)]);
  for (int i = 0; i < kGreys; ++i) {
    const int level = kFirstGrey + kGreyStep * i;
    const int distance = SquaredDistance(rgb, level, level, level);
    if (distance < bestDistance) {
      best = 232 + i;
      bestDistance = distance;
    }
  }
  return best;
}

CellStyle StyleFor(uint8_t attribute, ColourKind kind) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  const bool brightBackground = (attribute & 0x80) != 0;
  const int fullBackground = background + (brightBackground ? 8 : 0);
  switch (kind) {
    case ColourKind::Direct:
      return {static_cast<int32_t>(kVgaColours[static_cast<size_t>(foreground)]),
              static_cast<int32_t>(kVgaColours[static_cast<size_t>(fullBackground)]), false, false};
    case ColourKind::Palette256:
      return {Nearest256(kVgaColours[static_cast<size_t>(foreground)]),
              Nearest256(kVgaColours[static_cast<size_t>(fullBackground)]), false, false};
    case ColourKind::Sixteen:
      return {CursesColour(foreground), CursesColour(fullBackground), false, false};
    case ColourKind::Eight:
      return EightColourStyle(foreground, background, brightBackground);
    case ColourKind::Monochrome:
      break;
  }
  const bool reverse = kReverseBackground[static_cast<size_t>(background)];
  return {-1, -1, !reverse && foreground >= 8, reverse};
}

ColourUse ColourUseFor(const char* noColour) {
  return noColour != nullptr && *noColour != '\0' ? ColourUse::Monochrome
                                                  : ColourUse::TerminalColours;
}

ColourKind ColourKindFor(ColourUse use, int colours, bool rgb) {
  if (use == ColourUse::Monochrome || colours < 8) return ColourKind::Monochrome;
  // An RGB description with fewer than 2^24 colours packs fewer bits per
  // channel than the VGA's values need.
  if (rgb && colours >= 0x1000000) return ColourKind::Direct;
  if (colours >= 256) return ColourKind::Palette256;
  if (colours >= 16) return ColourKind::Sixteen;
  return ColourKind::Eight;
}

}  // namespace domavex
