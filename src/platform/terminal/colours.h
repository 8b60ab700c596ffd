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

CellStyle StyleFor(uint8_t attribute, ColourKind kind);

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
