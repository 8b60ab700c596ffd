// How a code page 437 character looks on the terminal, in the character
// set it shows: a character of the set where it has the one code page 437
// means (under UTF-8 every one), else one of the terminal's line-drawing
// characters for frames, blocks and a few signs, else the nearest ASCII.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace domavex {

// The terminal's line-drawing characters (curses ACS) that stand in for
// code page 437's frames, blocks and symbols.
enum class LineGlyph : uint8_t {
  None,
  UpperLeft,
  UpperRight,
  LowerLeft,
  LowerRight,
  Horizontal,
  Vertical,
  TeeLeft,
  TeeRight,
  TeeTop,
  TeeBottom,
  Cross,
  Board,
  Block,
  Degree,
  PlusMinus,
  LessEqual,
  GreaterEqual,
  Pi,
  Bullet,
  Diamond,
  Sterling,
  ArrowUp,
  ArrowDown,
  ArrowLeft,
  ArrowRight,
};

struct Glyph {
  char32_t character = U' ';  // Unicode, or ASCII when line is None in Ascii mode
  LineGlyph line = LineGlyph::None;
  bool operator==(const Glyph&) const = default;
};

// Whether the terminal's character set has a printable character.
using CharacterSetHas = std::function<bool(char32_t)>;

Glyph GlyphFor(uint8_t cp437, const CharacterSetHas& inSet);

// Every character's glyph, worked out once for a character set.
class GlyphTable {
 public:
  explicit GlyphTable(const CharacterSetHas& inSet);
  // Every character as its Unicode self.
  static GlyphTable Unicode();
  const Glyph& operator[](uint8_t cp437) const { return glyphs_[cp437]; }

 private:
  std::array<Glyph, 256> glyphs_{};
};

}  // namespace domavex
