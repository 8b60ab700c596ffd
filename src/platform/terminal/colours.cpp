#include "platform/terminal/colours.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <vector>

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

double RelativeLuminance(uint32_t rgb) {
  const auto linear = [](int channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(Channel(rgb, 16)) + 0.7152 * linear(Channel(rgb, 8)) +
         0.0722 * linear(Channel(rgb, 0));
}

// The colours a style shows in the terminal's own palette: with eight
// colours, bold paints 0-7 as their bright 8-15.
uint32_t ShownForeground(const CellStyle& style, ColourKind kind) {
  const int bright = kind == ColourKind::Eight && style.bold ? 8 : 0;
  return kXtermPalette[static_cast<size_t>(style.foreground + bright)];
}

uint32_t ShownBackground(const CellStyle& style) {
  return kXtermPalette[static_cast<size_t>(style.background)];
}

double ShownContrast(const CellStyle& style, ColourKind kind) {
  return ContrastRatio(ShownForeground(style, kind), ShownBackground(style));
}

// How far a style's colours are from the PC's, as squared RGB distances.
int DistanceFromPc(const CellStyle& style, ColourKind kind, uint32_t foreground,
                   uint32_t background) {
  const auto distance = [](uint32_t a, uint32_t b) {
    return SquaredDistance(a, Channel(b, 16), Channel(b, 8), Channel(b, 0));
  };
  return distance(ShownForeground(style, kind), foreground) +
         distance(ShownBackground(style), background);
}

// Every pair the terminal can show: with eight colours, each foreground
// also in bold.
std::vector<CellStyle> TerminalPairs(ColourKind kind) {
  std::vector<CellStyle> pairs;
  const int16_t colours = kind == ColourKind::Sixteen ? 16 : 8;
  for (int16_t background = 0; background < colours; ++background) {
    for (int16_t foreground = 0; foreground < colours; ++foreground) {
      pairs.push_back({foreground, background, false, false});
      if (kind == ColourKind::Eight) pairs.push_back({foreground, background, true, false});
    }
  }
  return pairs;
}

bool IsGrey(uint32_t rgb) {
  return Channel(rgb, 16) == Channel(rgb, 8) && Channel(rgb, 8) == Channel(rgb, 0);
}

// The plain style where it keeps the PC's contrast in xterm's palette.
// Else the background stays, since the window's blanks share it, and the
// text takes the colour nearest the PC's that has the contrast, a grey
// for a grey (white text does not turn blue); only where no text colour
// has it on that background does the background change too.
CellStyle ReadableStyle(uint8_t attribute, ColourKind kind, const std::vector<CellStyle>& pairs) {
  const CellStyle plain = StyleFor(attribute, kind);
  const uint32_t foreground = kVgaColours[attribute & 0x0Fu];
  const uint32_t background = kVgaColours[(attribute >> 4) & 0x0Fu];
  const double wanted = std::min(ContrastRatio(foreground, background), kReadableContrast);
  // A hair below, so that a pair as good as the PC's is not passed over
  // for a rounding difference.
  const auto enough = [&](const CellStyle& s) { return ShownContrast(s, kind) >= wanted - 1e-9; };
  if (enough(plain)) return plain;
  const auto sameBackground = [&](const CellStyle& s) { return s.background == plain.background; };
  const auto kin = [&](const CellStyle& s) {
    return sameBackground(s) && (!IsGrey(foreground) || IsGrey(ShownForeground(s, kind)));
  };
  const auto anyPair = [](const CellStyle&) { return true; };
  for (const auto& allowed : {std::function<bool(const CellStyle&)>(kin),
                              std::function<bool(const CellStyle&)>(sameBackground),
                              std::function<bool(const CellStyle&)>(anyPair)}) {
    const CellStyle* best = nullptr;
    for (const CellStyle& pair : pairs) {
      if (!allowed(pair) || !enough(pair)) continue;
      if (!best || DistanceFromPc(pair, kind, foreground, background) <
                       DistanceFromPc(*best, kind, foreground, background)) {
        best = &pair;
      }
    }
    if (best) return *best;
  }
  const CellStyle* best = &pairs.front();
  for (const CellStyle& pair : pairs) {
    if (ShownContrast(pair, kind) > ShownContrast(*best, kind)) best = &pair;
  }
  return *best;
}

}  // namespace

double ContrastRatio(uint32_t a, uint32_t b) {
  const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

StyleTable ChooseStyles(ColourKind kind, OwnPalette palette) {
  StyleTable styles;
  const bool reckoned =
      palette == OwnPalette::Xterm && (kind == ColourKind::Sixteen || kind == ColourKind::Eight);
  const std::vector<CellStyle> pairs = reckoned ? TerminalPairs(kind) : std::vector<CellStyle>();
  for (size_t a = 0; a < styles.size(); ++a) {
    const auto attribute = static_cast<uint8_t>(a);
    styles[a] = reckoned ? ReadableStyle(attribute, kind, pairs) : StyleFor(attribute, kind);
  }
  return styles;
}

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
