#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "platform/terminal/colours.h"
#include "platform/terminal/glyphs.h"
#include "platform/terminal/locale_setup.h"
#include "platform/terminal/terminal_quirks.h"
#include "platform/text/cp437.h"

namespace domavex {
namespace {

TEST(Colours, MapsPcAttributesForEachKindOfTerminal) {
  using enum ColourKind;
  struct Case {
    uint8_t attribute;
    ColourKind kind;
    CellStyle style;
  };
  const Case cases[] = {
      // Direct: the VGA colours themselves.
      {0x7F, Direct, {0xFFFFFF, 0xAAAAAA, false, false}},  // a window title
      {0xF7, Direct, {0xAAAAAA, 0xFFFFFF, false, false}},  // the title screen's frame
      {0x1F, Direct, {0xFFFFFF, 0x0000AA, false, false}},
      {0x36, Direct, {0xAA5500, 0x00AAAA, false, false}},  // brown is not dark yellow
      {0x08, Direct, {0x555555, 0x000000, false, false}},
      // 256: the nearest cube or grey entries.
      {0x7F, Palette256, {231, 248, false, false}},
      {0xF7, Palette256, {248, 231, false, false}},
      {0x18, Palette256, {240, 19, false, false}},
      {0x06, Palette256, {130, 16, false, false}},
      // 16 and more: PC blue 1 is the terminal's 4, red 4 its 1, brown 6 its 3.
      {0x07, Sixteen, {7, 0, false, false}},
      {0x1F, Sixteen, {15, 4, false, false}},
      {0x4E, Sixteen, {11, 1, false, false}},
      {0x36, Sixteen, {3, 6, false, false}},
      {0xF0, Sixteen, {0, 15, false, false}},  // bit 7: bright background
      {0x9C, Sixteen, {9, 12, false, false}},
      // 8: bright foreground as bold, the bright background lost.
      {0x1F, Eight, {7, 4, true, false}},
      {0x08, Eight, {0, 0, true, false}},
      {0xF0, Eight, {0, 7, false, false}},
      {0x4E, Eight, {3, 1, true, false}},
      {0xF7, Eight, {0, 7, false, false}},  // grey on bright white: not grey on grey
      {0x91, Eight, {7, 4, false, false}},
      {0xA2, Eight, {0, 2, false, false}},  // green, the darkest to take black text
      {0xD5, Eight, {7, 5, false, false}},  // magenta, the lightest to take white
      {0xFF, Eight, {7, 7, true, false}},   // white on white stays as unreadable as it is
      // None: normal or reverse video by the background alone, bright
      // text bold on normal video. The main screen and the page texts on
      // it alike, the field being edited apart from both.
      {0x30, Monochrome, {-1, -1, false, false}},  // the main screen
      {0x3F, Monochrome, {-1, -1, true, false}},   // a page text, a finished field
      {0x31, Monochrome, {-1, -1, false, false}},
      {0x70, Monochrome, {-1, -1, false, true}},  // the field being edited, the run window
      {0x7F, Monochrome, {-1, -1, false, true}},  // a window title
      {0xF8, Monochrome, {-1, -1, false, true}},
      {0x1F, Monochrome, {-1, -1, true, false}},  // the windows of pages 4 and 5, questions
      {0x17, Monochrome, {-1, -1, false, false}},
      {0x0F, Monochrome, {-1, -1, false, true}},  // a notice
      {0x04, Monochrome, {-1, -1, false, true}},  // a STOP box
      {0x07, Monochrome, {-1, -1, false, true}},
      {0x2E, Monochrome, {-1, -1, false, true}},  // help
      {0x4F, Monochrome, {-1, -1, false, true}},  // the list of coding types
      {0x40, Monochrome, {-1, -1, false, true}},
  };
  for (const Case& c : cases) {
    const CellStyle got = StyleFor(c.attribute, c.kind);
    EXPECT_EQ(got, c.style) << "attribute " << std::hex << int(c.attribute) << " kind "
                            << int(c.kind) << ": got fg " << got.foreground << " bg "
                            << got.background << std::dec << " bold " << got.bold << " reverse "
                            << got.reverse;
  }
}

TEST(Colours, ContrastIsReckonedAsWcagDoes) {
  EXPECT_NEAR(ContrastRatio(0xFFFFFF, 0x000000), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(0x000000, 0xFFFFFF), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(0xFFFFFF, 0xAAAAAA), 2.32, 0.01);  // a title on the PC
  EXPECT_NEAR(ContrastRatio(0xFFFFFF, 0xE5E5E5), 1.26, 0.01);  // on xterm's colour 7
  EXPECT_NEAR(ContrastRatio(0x123456, 0x123456), 1.0, 1e-9);
}

// The colours a style shows in xterm's palette, bold painting 0-7 as 8-15
// where the terminal has eight.
double ShownContrast(const CellStyle& style, ColourKind kind) {
  const int bright = kind == ColourKind::Eight && style.bold ? 8 : 0;
  return ContrastRatio(kXtermPalette[static_cast<size_t>(style.foreground + bright)],
                       kXtermPalette[static_cast<size_t>(style.background)]);
}

TEST(Colours, EightAndSixteenColoursKeepThePcsContrastInXtermsPalette) {
  for (const ColourKind kind : {ColourKind::Eight, ColourKind::Sixteen}) {
    const StyleTable styles = ChooseStyles(kind, OwnPalette::Xterm);
    for (int a = 0; a < 256; ++a) {
      const double pc = ContrastRatio(kVgaColours[a & 0x0F], kVgaColours[a >> 4]);
      EXPECT_GE(ShownContrast(styles[static_cast<size_t>(a)], kind),
                std::min(pc, kReadableContrast) - 1e-9)
          << "attribute " << std::hex << a << " kind " << int(kind);
    }
  }
}

TEST(Colours, PairsTooFaintInXtermsPaletteTakeTheNearestReadableText) {
  using enum ColourKind;
  struct Case {
    uint8_t attribute;
    ColourKind kind;
    CellStyle style;
  };
  const Case cases[] = {
      // A window title, white on light grey: dark grey on light grey,
      // bold black being dark grey with eight colours.
      {0x7F, Eight, {0, 7, true, false}},
      {0x7F, Sixteen, {8, 7, false, false}},
      {0xF7, Sixteen, {8, 15, false, false}},  // the title screen's frame
      {0x2E, Eight, {0, 2, false, false}},     // help, yellow on green
      {0x2E, Sixteen, {0, 2, false, false}},
      {0x3F, Eight, {0, 6, false, false}},  // a page text, white on cyan
      {0x3E, Sixteen, {1, 6, false, false}},
      // Readable as they are: the blue windows, the field being edited.
      {0x1F, Eight, {7, 4, true, false}},
      {0x1F, Sixteen, {15, 4, false, false}},
      {0x70, Sixteen, {0, 7, false, false}},
      {0x4F, Eight, {7, 1, true, false}},
  };
  for (const Case& c : cases) {
    const CellStyle got = ChooseStyles(c.kind, OwnPalette::Xterm)[c.attribute];
    EXPECT_EQ(got, c.style) << "attribute " << std::hex << int(c.attribute) << " kind "
                            << int(c.kind) << ": got fg " << std::dec << got.foreground << " bg "
                            << got.background << " bold " << got.bold;
  }
}

// The Linux console paints the VGA's colours, and a terminal of 256 or
// direct colours the VGA's own values: their pairs are the plain ones.
TEST(Colours, OnlyTheTerminalsOwnColoursInXtermsPaletteAreReckonedAgain) {
  using enum ColourKind;
  struct Case {
    ColourKind kind;
    OwnPalette palette;
  };
  const Case cases[] = {{Eight, OwnPalette::Vga},
                        {Sixteen, OwnPalette::Vga},
                        {Direct, OwnPalette::Xterm},
                        {Palette256, OwnPalette::Xterm},
                        {Monochrome, OwnPalette::Xterm}};
  for (const Case& c : cases) {
    const StyleTable styles = ChooseStyles(c.kind, c.palette);
    for (int a = 0; a < 256; ++a) {
      const auto attribute = static_cast<uint8_t>(a);
      EXPECT_EQ(styles[attribute], StyleFor(attribute, c.kind))
          << "attribute " << std::hex << a << " kind " << int(c.kind);
    }
  }
}

// The xterm 256-colour palette's entries 16-255, as terminals define them.
uint32_t PaletteEntry(int index) {
  if (index >= 232) {
    const auto grey = static_cast<uint32_t>(8 + 10 * (index - 232));
    return grey << 16 | grey << 8 | grey;
  }
  const int levels[] = {0, 95, 135, 175, 215, 255};
  const int cube = index - 16;
  return static_cast<uint32_t>(levels[cube / 36] << 16 | levels[cube / 6 % 6] << 8 |
                               levels[cube % 6]);
}

TEST(Colours, EachVgaColourHasA256ColourEntryWithinTenOnEveryChannel) {
  std::set<int> entries;
  for (size_t pc = 0; pc < kVgaColours.size(); ++pc) {
    const int index = Nearest256(kVgaColours[pc]);
    ASSERT_GE(index, 16) << pc << ": the first sixteen are the terminal's own";
    ASSERT_LE(index, 255) << pc;
    entries.insert(index);
    const uint32_t shown = PaletteEntry(index);
    for (const int shift : {16, 8, 0}) {
      const int want = static_cast<int>(kVgaColours[pc] >> shift & 0xFF);
      const int got = static_cast<int>(shown >> shift & 0xFF);
      EXPECT_LE(std::abs(want - got), 10) << "PC colour " << pc << " as entry " << index;
    }
  }
  EXPECT_EQ(entries.size(), 16u);
}

TEST(Colours, KindFollowsWhatTheDescriptionSays) {
  using enum ColourKind;
  struct Case {
    ColourUse use;
    int colours;
    bool rgb;
    ColourKind kind;
  };
  const Case cases[] = {
      {ColourUse::TerminalColours, 0x1000000, true, Direct},  // xterm-direct and the like
      {ColourUse::TerminalColours, 0x1000000, false, Palette256},
      {ColourUse::TerminalColours, 0x8000, true, Palette256},  // five bits a channel: too few
      {ColourUse::TerminalColours, 256, false, Palette256},
      {ColourUse::TerminalColours, 88, false, Sixteen},
      {ColourUse::TerminalColours, 16, false, Sixteen},
      {ColourUse::TerminalColours, 8, false, Eight},
      {ColourUse::TerminalColours, -1, false, Monochrome},
      {ColourUse::Monochrome, 0x1000000, true, Monochrome},
      {ColourUse::Monochrome, 256, false, Monochrome},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColourKindFor(c.use, c.colours, c.rgb), c.kind)
        << c.colours << " colours, rgb " << c.rgb << ", use " << int(c.use);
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
    foregrounds.insert(StyleFor(static_cast<uint8_t>(colour), ColourKind::Sixteen).foreground);
    const auto bright = static_cast<uint8_t>(((colour & 7) << 4) | (colour & 8 ? 0x80 : 0));
    backgrounds.insert(StyleFor(bright, ColourKind::Sixteen).background);
  }
  EXPECT_EQ(foregrounds.size(), 16u);
  EXPECT_EQ(backgrounds, foregrounds);
}

// The character sets the glyphs are tried with.
bool InAscii(char32_t c) { return c >= 0x20 && c < 0x7F; }
bool InLatin1(char32_t c) { return InAscii(c) || (c >= 0xA0 && c <= 0xFF); }

TEST(Glyphs, UnicodeShowsEveryCharacterAsItsOwnGlyph) {
  const GlyphTable table = GlyphTable::Unicode();
  for (int b = 0; b < 256; ++b) {
    const auto c = static_cast<uint8_t>(b);
    EXPECT_EQ(table[c], (Glyph{kCp437ToUnicode[c], LineGlyph::None})) << b;
  }
}

TEST(Glyphs, Latin1HasItsLettersAndSignsAndDrawsFramesWithLines) {
  struct Case {
    std::string_view cp437;
    Glyph glyph;
  };
  const Case cases[] = {
      {"ä"_cp, {U'ä', LineGlyph::None}},         {"Ö"_cp, {U'Ö', LineGlyph::None}},
      {"ü"_cp, {U'ü', LineGlyph::None}},         {"ß"_cp, {U'ß', LineGlyph::None}},
      {"é"_cp, {U'é', LineGlyph::None}},         {"½"_cp, {U'½', LineGlyph::None}},
      {"£"_cp, {U'£', LineGlyph::None}},         {"°"_cp, {U'°', LineGlyph::None}},
      {"±"_cp, {U'±', LineGlyph::None}},         {"·"_cp, {U'·', LineGlyph::None}},
      {"╔"_cp, {U' ', LineGlyph::UpperLeft}},    {"═"_cp, {U' ', LineGlyph::Horizontal}},
      {"│"_cp, {U' ', LineGlyph::Vertical}},     {"┘"_cp, {U' ', LineGlyph::LowerRight}},
      {"░"_cp, {U' ', LineGlyph::Board}},        {"π"_cp, {U' ', LineGlyph::Pi}},
      {"≥"_cp, {U' ', LineGlyph::GreaterEqual}}, {"α"_cp, {U'a', LineGlyph::None}},
      {"ƒ"_cp, {U'f', LineGlyph::None}},         {"A", {U'A', LineGlyph::None}},
  };
  const GlyphTable table(InLatin1);
  for (const Case& c : cases) {
    const auto byte = static_cast<uint8_t>(c.cp437[0]);
    EXPECT_EQ(table[byte], c.glyph) << std::hex << int(byte);
    EXPECT_EQ(GlyphFor(byte, InLatin1), c.glyph) << std::hex << int(byte);
  }
}

TEST(Glyphs, AsciiDrawsFramesWithLinesAndLettersAsNearestAscii) {
  struct Case {
    std::string_view cp437;
    Glyph glyph;
  };
  const Case cases[] = {
      {"╔"_cp, {U' ', LineGlyph::UpperLeft}},
      {"┌"_cp, {U' ', LineGlyph::UpperLeft}},
      {"╗"_cp, {U' ', LineGlyph::UpperRight}},
      {"╚"_cp, {U' ', LineGlyph::LowerLeft}},
      {"┘"_cp, {U' ', LineGlyph::LowerRight}},
      {"═"_cp, {U' ', LineGlyph::Horizontal}},
      {"─"_cp, {U' ', LineGlyph::Horizontal}},
      {"║"_cp, {U' ', LineGlyph::Vertical}},
      {"╟"_cp, {U' ', LineGlyph::TeeLeft}},
      {"┬"_cp, {U' ', LineGlyph::TeeTop}},
      {"░"_cp, {U' ', LineGlyph::Board}},
      {"█"_cp, {U' ', LineGlyph::Block}},
      {"\x18", {U' ', LineGlyph::ArrowUp}},
      {"±"_cp, {U' ', LineGlyph::PlusMinus}},
      {"ä"_cp, {U'a', LineGlyph::None}},
      {"Ö"_cp, {U'O', LineGlyph::None}},
      {"Ü"_cp, {U'U', LineGlyph::None}},
      {"ß"_cp, {U's', LineGlyph::None}},
      {"é"_cp, {U'e', LineGlyph::None}},
      {"½"_cp, {U'2', LineGlyph::None}},
      {"A", {U'A', LineGlyph::None}},
      {"~", {U'~', LineGlyph::None}},
      // The ends of the table of nearest letters, and the byte before it.
      {"\x80", {U'C', LineGlyph::None}},
      {"\xff", {U' ', LineGlyph::None}},
      {"\x7f", {U'*', LineGlyph::None}},
  };
  for (const Case& c : cases) {
    const Glyph got = GlyphFor(static_cast<uint8_t>(c.cp437[0]), InAscii);
    EXPECT_EQ(got, c.glyph) << std::hex << int(static_cast<uint8_t>(c.cp437[0]));
  }
}

TEST(Glyphs, AsciiNeverSendsAByteAboveAscii) {
  for (int b = 0; b < 256; ++b) {
    const Glyph glyph = GlyphFor(static_cast<uint8_t>(b), InAscii);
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

TEST(Locale, OnlyCAndPosixStandForNoneChosen) {
  EXPECT_TRUE(IsUnchosenLocale("C"));
  EXPECT_TRUE(IsUnchosenLocale("POSIX"));
  EXPECT_FALSE(IsUnchosenLocale("C.UTF-8"));
  EXPECT_FALSE(IsUnchosenLocale("de_DE.ISO-8859-1"));
}

// The test runs in the C locale: ASCII's printable characters alone.
TEST(Locale, TheCurrentCharacterSetHasItsPrintableCharactersOnly) {
  EXPECT_TRUE(CurrentCharacterSetHas(U'A'));
  EXPECT_TRUE(CurrentCharacterSetHas(U'~'));
  EXPECT_FALSE(CurrentCharacterSetHas(U'\n'));
  EXPECT_FALSE(CurrentCharacterSetHas(U'ä'));
  EXPECT_FALSE(CurrentCharacterSetHas(U'═'));
}

TEST(Quirks, OnlyTheLinuxConsoleSetsItsBellAndHasTheVgaPalette) {
  struct Case {
    std::string_view type;
    bool consoleBellTones;
  };
  const Case cases[] = {
      {"linux", true},
      {"linux-16color", true},
      {"xterm-256color", false},
      {"tmux-256color", false},
      {"vt100", false},
      {"linuxish", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuirksFor(c.type).consoleBellTones, c.consoleBellTones) << c.type;
    EXPECT_EQ(QuirksFor(c.type).vgaPalette, c.consoleBellTones) << c.type;
  }
}

TEST(Quirks, TheConsoleBellIsSetToTheTonesPitchAndLength) {
  EXPECT_EQ(ConsoleBellSetting(220, 40), "\x1b[10;220]\x1b[11;40]");
  EXPECT_EQ(ConsoleBellSetting(880, 10), "\x1b[10;880]\x1b[11;10]");
  // The console takes no longer bell: 2000 and more would silence it.
  EXPECT_EQ(ConsoleBellSetting(88, 5000), "\x1b[10;88]\x1b[11;1999]");
  EXPECT_EQ(kConsoleBellDefaults, "\x1b[10]\x1b[11]");
}

}  // namespace
}  // namespace domavex
