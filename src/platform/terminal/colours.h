// How a PC attribute byte (background * 16 + foreground, bit 7 the bright
// background) is shown on a terminal, by the kind of colours it has.
#pragma once

#include <array>
#include <cstdint>

namespace domavex {

// The sixteen PC colours as the VGA shows them, 0xRRGGBB.
inline constexpr std::array<uint32_t, 16> kVgaColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// How the PC colours reach a terminal, chosen once at start.
enum class ColourKind {
  Direct,      // each as its VGA value itself
  Palette256,  // each as the nearest entry of the 256-colour cube or grey ramp
  Sixteen,     // as the terminal's own sixteen colours, in its palette
  Eight,       // as its own eight, bright foregrounds as bold
  Monochrome,  // each background as normal or reverse video
};

struct CellStyle {
  // Curses colour numbers, or -1 without colours: 0xRRGGBB for Direct,
  // 16-255 for Palette256, the terminal's 0-15 otherwise.
  int32_t foreground = -1;
  int32_t background = -1;
  bool bold = false;
  bool reverse = false;
  bool operator==(const CellStyle&) const = default;
};

// The plain mapping: each PC colour as the terminal's colour of its number.
CellStyle StyleFor(uint8_t attribute, ColourKind kind);

// Whose colours a terminal's own sixteen are. The Linux console paints
// the VGA's; every other terminal its own, reckoned as xterm's defaults.
enum class OwnPalette { Vga, Xterm };

// xterm's default palette, in the terminal's order (black, red, green,
// yellow, blue, magenta, cyan, white, then the bright eight).
inline constexpr std::array<uint32_t, 16> kXtermPalette = {
    0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
    0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// The contrast of two colours as WCAG reckons it, from 1 to 21.
double ContrastRatio(uint32_t a, uint32_t b);

// The most contrast a pair needs to keep: WCAG's for body text. A PC pair
// with more keeps at least this much, one with less keeps its own.
inline constexpr double kReadableContrast = 4.5;

// The style of every attribute byte, chosen once at start. With the
// terminal's own colours in a palette not the VGA's, a pair that would
// show with less contrast than it has on the PC (up to kReadableContrast)
// becomes the pair nearest to the PC's colours that has it.
using StyleTable = std::array<CellStyle, 256>;
StyleTable ChooseStyles(ColourKind kind, OwnPalette palette);

// The entry of the 256-colour palette's cube (16-231) or grey ramp
// (232-255) nearest to rgb; the first sixteen are the terminal's own.
int Nearest256(uint32_t rgb);

// Whether the terminal's colours are used at all. NO_COLOR set to anything
// but the empty string asks for none: the cells are then drawn as on a
// monochrome terminal, so every window and field stays visible.
enum class ColourUse { TerminalColours, Monochrome };

// The choice for the value of NO_COLOR (null when it is not set).
ColourUse ColourUseFor(const char* noColour);

// The kind for what the terminal type's description says: its number of
// colours (0 or less for none) and whether it takes colours as RGB values
// (terminfo's RGB).
ColourKind ColourKindFor(ColourUse use, int colours, bool rgb);

}  // namespace domavex
