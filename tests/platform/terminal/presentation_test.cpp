#include <gtest/gtest.h>

#include <set>

#include "platform/terminal/colours.h"
#include "platform/terminal/glyphs.h"
#include "platform/terminal/locale_setup.h"
#include "platform/text/cp437.h"

namespace domavex {
namespace {

TEST(Colours, MapsPcAttributesForEachKindOfTerminal) {
  struct Case {
    uint8_t attribute;
    int colours;
    CellStyle style;
  };
  const Case cases[] = {
      // 16 and more: PC blue 1 is the terminal's 4, red 4 its 1, brown 6 its 3.
      {0x07, 256, {7, 0, false, false}},
      {0x1F, 256, {15, 4, false, false}},
      {0x4E, 16, {11, 1, false, false}},
      {0x36, 16, {3, 6, false, false}},
      {0xF0, 16, {0, 15, false, false}},  // bit 7: bright background
      {0x9C, 256, {9, 12, false, false}},
      // 8: bright foreground as bold, the bright background lost.
      {0x1F, 8, {7, 4, true, false}},
      {0x08, 8, {0, 0, true, false}},
      {0xF0, 8, {0, 7, false, false}},
      {0x4E, 8, {3, 1, true, false}},
      {0xF7, 8, {0, 7, false, false}},  // grey on bright white: not grey on grey
      {0x91, 8, {7, 4, false, false}},
      {0xFF, 8, {7, 7, true, false}},  // white on white stays as unreadable as it is
      // None: normal or reverse video by the background alone, bright
      // text bold on normal video. The main screen and the page texts on
      // it alike, the field being edited apart from both.
      {0x30, 2, {-1, -1, false, false}},  // the main screen
      {0x3F, 2, {-1, -1, true, false}},   // a page text, a finished field
      {0x31, 2, {-1, -1, false, false}},
      {0x70, 2, {-1, -1, false, true}},  // the field being edited, the run window
      {0x7F, 2, {-1, -1, false, true}},  // a window title
      {0xF8, 0, {-1, -1, false, true}},
      {0x1F, 2, {-1, -1, true, false}},  // the windows of pages 4 and 5, questions
      {0x17, 2, {-1, -1, false, false}},
      {0x0F, 2, {-1, -1, false, true}},  // a notice
      {0x04, 2, {-1, -1, false, true}},  // a STOP box
      {0x07, 0, {-1, -1, false, true}},
      {0x2E, 2, {-1, -1, false, true}},  // help
      {0x4F, 2, {-1, -1, false, true}},  // the list of coding types
      {0x40, 2, {-1, -1, false, true}},
  };
  for (const Case& c : cases) {
    const CellStyle got = StyleFor(c.attribute, c.colours);
    EXPECT_EQ(got, c.style) << "attribute " << std::hex << int(c.attribute) << std::dec << " with "
                            << c.colours << " colours: got fg " << got.foreground << " bg "
                            << got.background << " bold " << got.bold << " reverse " << got.reverse;
  }
}

TEST(Colours, NoColourSetToAnythingButEmptyAsksForMonochrome) {
  struct Case {
    const char* value;
    ColourUse use;
  };
  const Case cases[] = {
      {nullptr, ColourUse::TerminalColours}, {"", ColourUse::TerminalColours},
      {"1", ColourUse::Monochrome},          {"0", ColourUse::Monochrome},
      {"false", ColourUse::Monochrome},      {" ", ColourUse::Monochrome},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColourUseFor(c.value), c.use) << (c.value ? c.value : "(not set)");
  }
}

TEST(Colours, SixteenPcColoursAreSixteenDistinctTerminalColours) {
  std::set<int> foregrounds, backgrounds;
  for (int colour = 0; colour < 16; ++colour) {
    foregrounds.insert(StyleFor(static_cast<uint8_t>(colour), 16).foreground);
    const auto bright = static_cast<uint8_t>(((colour & 7) << 4) | (colour & 8 ? 0x80 : 0));
    backgrounds.insert(StyleFor(bright, 16).background);
  }
  EXPECT_EQ(foregrounds.size(), 16u);
  EXPECT_EQ(backgrounds, foregrounds);
}

TEST(Glyphs, UnicodeModeShowsEveryCharacterAsItsOwnGlyph) {
  for (int b = 0; b < 256; ++b) {
    const auto c = static_cast<uint8_t>(b);
    EXPECT_EQ(GlyphFor(c, GlyphMode::Unicode), (Glyph{kCp437ToUnicode[c], LineGlyph::None})) << b;
  }
}

TEST(Glyphs, AsciiModeDrawsFramesWithLinesAndLettersAsNearestAscii) {
  struct Case {
    std::string_view cp437;
    Glyph glyph;
  };
  const Case cases[] = {
      {"╔"_cp, {U' ', LineGlyph::UpperLeft}},  {"┌"_cp, {U' ', LineGlyph::UpperLeft}},
      {"╗"_cp, {U' ', LineGlyph::UpperRight}}, {"╚"_cp, {U' ', LineGlyph::LowerLeft}},
      {"┘"_cp, {U' ', LineGlyph::LowerRight}}, {"═"_cp, {U' ', LineGlyph::Horizontal}},
      {"─"_cp, {U' ', LineGlyph::Horizontal}}, {"║"_cp, {U' ', LineGlyph::Vertical}},
      {"╟"_cp, {U' ', LineGlyph::TeeLeft}},    {"┬"_cp, {U' ', LineGlyph::TeeTop}},
      {"░"_cp, {U' ', LineGlyph::Board}},      {"█"_cp, {U' ', LineGlyph::Block}},
      {"\x18", {U' ', LineGlyph::ArrowUp}},    {"±"_cp, {U' ', LineGlyph::PlusMinus}},
      {"ä"_cp, {U'a', LineGlyph::None}},       {"Ö"_cp, {U'O', LineGlyph::None}},
      {"Ü"_cp, {U'U', LineGlyph::None}},       {"ß"_cp, {U's', LineGlyph::None}},
      {"é"_cp, {U'e', LineGlyph::None}},       {"½"_cp, {U'2', LineGlyph::None}},
      {"A", {U'A', LineGlyph::None}},          {"~", {U'~', LineGlyph::None}},
  };
  for (const Case& c : cases) {
    const Glyph got = GlyphFor(static_cast<uint8_t>(c.cp437[0]), GlyphMode::Ascii);
    EXPECT_EQ(got, c.glyph) << std::hex << int(static_cast<uint8_t>(c.cp437[0]));
  }
}

TEST(Glyphs, AsciiModeNeverSendsAByteAboveAscii) {
  for (int b = 0; b < 256; ++b) {
    const Glyph glyph = GlyphFor(static_cast<uint8_t>(b), GlyphMode::Ascii);
    if (glyph.line != LineGlyph::None) continue;
    EXPECT_GE(glyph.character, U' ') << b;
    EXPECT_LT(glyph.character, U'\x7f') << b;
  }
}

TEST(Locale, OnlyUtf8CodesetsShowUnicode) {
  EXPECT_TRUE(IsUtf8Codeset("UTF-8"));
  EXPECT_TRUE(IsUtf8Codeset("utf8"));
  EXPECT_FALSE(IsUtf8Codeset("ANSI_X3.4-1968"));
  EXPECT_FALSE(IsUtf8Codeset("ISO-8859-15"));
}

}  // namespace
}  // namespace domavex
