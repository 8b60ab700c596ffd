/*
 * Turns each code page 437 byte into what the terminal can show for it, going through its Unicode
 * value. GlyphFor makes the choice for one byte by asking the caller's predicate first and then
 * falling back on two fixed tables. GlyphTable runs it over all 256 bytes when it is constructed
 * and does not keep the predicate, so a later lookup is a plain array read and a change of
 * character set needs a new table.
 */
#include "platform/terminal/glyphs.h"

#include <array>

#include "platform/text/cp437.h"

namespace domavex {
namespace {

// Entries are matched on the Unicode value and the first match wins, so their order matters only
// if a character is listed twice.
struct LineCase {
  char32_t unicode;
  LineGlyph line;
};

// Single and double lines both become the terminal's one kind of line.
constexpr std::array kLines = {
    LineCase{U'┌', LineGlyph::UpperLeft},    LineCase{U'╔', LineGlyph::UpperLeft},
    LineCase{U'╒', LineGlyph::UpperLeft},    LineCase{U'╓', LineGlyph::UpperLeft},
    LineCase{U'┐', LineGlyph::UpperRight},   LineCase{U'╗', LineGlyph::UpperRight},
    LineCase{U'╕', LineGlyph::UpperRight},   LineCase{U'╖', LineGlyph::UpperRight},
    LineCase{U'└', LineGlyph::LowerLeft},    LineCase{U'╚', LineGlyph::LowerLeft},
    LineCase{U'╘', LineGlyph::LowerLeft},    LineCase{U'╙', LineGlyph::LowerLeft},
    LineCase{U'┘', LineGlyph::LowerRight},   LineCase{U'╝', LineGlyph::LowerRight},
    LineCase{U'╛', LineGlyph::LowerRight},   LineCase{U'╜', LineGlyph::LowerRight},
    LineCase{U'─', LineGlyph::Horizontal},   LineCase{U'═', LineGlyph::Horizontal},
    LineCase{U'│', LineGlyph::Vertical},     LineCase{U'║', LineGlyph::Vertical},
    LineCase{U'├', LineGlyph::TeeLeft},      LineCase{U'╞', LineGlyph::TeeLeft},
    LineCase{U'╟', LineGlyph::TeeLeft},      LineCase{U'╠', LineGlyph::TeeLeft},
    LineCase{U'┤', LineGlyph::TeeRight},     LineCase{U'╡', LineGlyph::TeeRight},
    LineCase{U'╢', LineGlyph::TeeRight},     LineCase{U'╣', LineGlyph::TeeRight},
    LineCase{U'┬', LineGlyph::TeeTop},       LineCase{U'╤', LineGlyph::TeeTop},
    LineCase{U'╥', LineGlyph::TeeTop},       LineCase{U'╦', LineGlyph::TeeTop},
    LineCase{U'┴', LineGlyph::TeeBottom},    LineCase{U'╧', LineGlyph::TeeBottom},
    LineCase{U'╨', LineGlyph::TeeBottom},    LineCase{U'╩', LineGlyph::TeeBottom},
    LineCase{U'┼', LineGlyph::Cross},        LineCase{U'╪', LineGlyph::Cross},
    LineCase{U'╫', LineGlyph::Cross},        LineCase{U'╬', LineGlyph::Cross},
    LineCase{U'░', LineGlyph::Board},        LineCase{U'▒', LineGlyph::Board},
    LineCase{U'▓', LineGlyph::Board},        LineCase{U'█', LineGlyph::Block},
    LineCase{U'▄', LineGlyph::Block},        LineCase{U'▌', LineGlyph::Block},
    LineCase{U'▐', LineGlyph::Block},        LineCase{U'▀', LineGlyph::Block},
    LineCase{U'■', LineGlyph::Block},        LineCase{U'°', LineGlyph::Degree},
    LineCase{U'±', LineGlyph::PlusMinus},    LineCase{U'≤', LineGlyph::LessEqual},
    LineCase{U'≥', LineGlyph::GreaterEqual}, LineCase{U'π', LineGlyph::Pi},
    LineCase{U'∙', LineGlyph::Bullet},       LineCase{U'·', LineGlyph::Bullet},
    LineCase{U'•', LineGlyph::Bullet},       LineCase{U'♦', LineGlyph::Diamond},
    LineCase{U'£', LineGlyph::Sterling},     LineCase{U'↑', LineGlyph::ArrowUp},
    LineCase{U'▲', LineGlyph::ArrowUp},      LineCase{U'↓', LineGlyph::ArrowDown},
    LineCase{U'▼', LineGlyph::ArrowDown},    LineCase{U'←', LineGlyph::ArrowLeft},
    LineCase{U'◄', LineGlyph::ArrowLeft},    LineCase{U'→', LineGlyph::ArrowRight},
    LineCase{U'►', LineGlyph::ArrowRight},
};

// The nearest ASCII letter or sign of code page 437's 0x80-0xFF, in order.
constexpr std::string_view kNearestAscii =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--22!<>"
    "###|+++++++|++++"
    "+++++-++++++++=+"
    "+++++++++++#####"
    "asGpSsutFTOd8fen"
    "=+><||/~o..vn2# ";

}  // namespace

Glyph GlyphFor(uint8_t cp437, const CharacterSetHas& inSet) {
  const char32_t unicode = kCp437ToUnicode[cp437];
  // Byte 0 is held back even from a predicate that accepts everything, so that it can end as a
  // space below.
  if (cp437 != 0 && inSet(unicode)) return {unicode, LineGlyph::None};
  for (const LineCase& entry : kLines) {
    // The space is only a filler here: whoever draws the glyph has to look at line before
    // character. Without box characters in the set, 0xC9 (╔) gives UpperLeft.
    if (entry.unicode == unicode) return {U' ', entry.line};
  }
  // The string holds 128 characters, one for each byte from 0x80, so the index stays in range up
  // to 0xFF. For example 0x9B, the cent sign, is 155 - 128 = 27 and gives 'c'.
  if (cp437 >= 0x80) return {static_cast<char32_t>(kNearestAscii[cp437 - 0x80u]), LineGlyph::None};
  // What is left below 0x80 is mostly the pictures in the control range: 0x01, a smiling face,
  // becomes a star, while 0x04, the diamond, was already found among the lines.
  return {cp437 == 0 ? U' ' : U'*', LineGlyph::None};
}

GlyphTable::GlyphTable(const CharacterSetHas& inSet) {
  // The counter is wider than a byte because a uint8_t would wrap from 255 to 0 and the loop would
  // not end.
  for (size_t c = 0; c < glyphs_.size(); ++c) glyphs_[c] = GlyphFor(static_cast<uint8_t>(c), inSet);
}

GlyphTable GlyphTable::Unicode() {
  // With every character accepted, bytes 1 to 255 keep their own Unicode value and neither
  // fallback table is used for them; byte 0 still becomes a space.
  return GlyphTable([](char32_t) { return true; });
}

}  // namespace domavex
