// How a code page 437 character looks on the terminal. Under a UTF-8
// locale every one has its Unicode glyph; without one, frames are drawn
// with the terminal's own line-drawing set and letters as their nearest
// ASCII.
#pragma once

#include <cstdint>

namespace domavex {

enum class GlyphMode { Unicode, Ascii };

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

Glyph GlyphFor(uint8_t cp437, GlyphMode mode);

}  // namespace domavex
