/*
 * Checks what the output routines leave on the harness's console: cells, attributes, cursor and
 * current attribute, and for Beep the recorded tones. Each test builds a fresh Harness, opens a
 * window if it needs one, calls the routine and reads the console back. Two ways of counting meet
 * here: the routines take columns and rows from 0 inside the current window, while the reading
 * helpers take screen positions from 1. With no window open, column 0 of row 2 is thus screen
 * column 1 of row 3. The cursor and the attribute are checked because the next write inherits
 * them.
 */
#include "form/ui/output.h"

#include <gtest/gtest.h>

#include <string>

#include "form/ui/windows.h"
#include "support/screen.h"
#include "support/ui_harness.h"

namespace domavex {
namespace {

using test::AttributeAt;
using test::AttributeRow;
using test::ScreenRow;

// The digit at index i is i mod 10, so a text that was shifted or cut at the wrong place no longer
// matches.
std::string Digits(size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += static_cast<char>('0' + i % 10);
  return text;
}

// Of the 100 digits 80 fill screen row 3 and 20 are dropped. The full row moves the cursor to the
// start of row 4, which is where the excess would have shown.
TEST(WriteAt, CutsTextTo80Characters) {
  test::Harness h;
  h.FillScreen();
  const std::string row4 = ScreenRow(h.ui.console, 4);
  WriteAt(h.ui, 0, 2, Digits(100));
  EXPECT_EQ(ScreenRow(h.ui.console, 3), Digits(80));
  EXPECT_EQ(ScreenRow(h.ui.console, 4), row4);
  EXPECT_EQ(std::pair(h.ui.console.CursorColumn(), h.ui.console.CursorRow()), std::pair(1, 4));
}

// A position outside is not clipped to the nearest edge. It is ignored, and the text goes where
// the cursor stands, here right behind ab.
TEST(WriteAt, PositionOutsideTheWindowWritesAtTheCursor) {
  struct Case {
    const char* name;
    int column, row;
  };
  // The inside has columns 0 to 18 and rows 0 to 3, so 19 and 4 are the first values beyond it.
  const Case cases[] = {{"below the last row", 0, 4},
                        {"right of the last column", 19, 0},
                        {"left of the window", -1, 1},
                        {"above the window", 3, -1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    test::Harness h;
    OpenWindow(h.ui, 10, 5, 30, 10, 15, 1, "");  // inside 19 x 4 from column 11, row 6
    WriteAt(h.ui, 2, 1, "ab");
    WriteAt(h.ui, k.column, k.row, "XY");
    EXPECT_EQ(ScreenRow(h.ui.console, 7, 11, 18), "  abXY  ");
    // Screen row 9 is the last inside row, where a row 4 clipped to the window would have landed.
    EXPECT_EQ(ScreenRow(h.ui.console, 9, 11, 29), std::string(19, ' '));
  }
}

// Column 15 is screen column 26, which leaves 4 cells up to column 29. The rest wraps to the left
// edge of the window, not of the screen.
TEST(WriteAt, TextReachingTheRightEdgeGoesOnInTheNextRow) {
  test::Harness h;
  OpenWindow(h.ui, 10, 5, 30, 10, 15, 1, "");
  WriteAt(h.ui, 15, 0, "abcdefg");
  EXPECT_EQ(ScreenRow(h.ui.console, 6, 26, 29), "abcd");
  EXPECT_EQ(ScreenRow(h.ui.console, 7, 11, 14), "efg ");
}

TEST(WriteNumberAt, WritesDecimalAtThePosition) {
  test::Harness h;
  // The largest unsigned 32-bit value; passed through a signed int of that size it would come out
  // as -1.
  WriteNumberAt(h.ui, 3, 1, 4294967295);
  WriteNumberAt(h.ui, 3, 2, 0);
  EXPECT_EQ(ScreenRow(h.ui.console, 2, 1, 14), "   4294967295 ");
  EXPECT_EQ(ScreenRow(h.ui.console, 3, 1, 5), "   0 ");
}

// From column 2 a count of 3 blanks screen columns 3 to 5 and leaves the cursor in 6. With 0 or
// less nothing is written, yet the cursor still moves to screen column 3.
TEST(BlankRun, WritesCountBlanksOrOnlyMovesTheCursor) {
  struct Case {
    int count;
    std::string row;  // columns 1 to 10 of screen row 2
    int cursorColumn;
  };
  const Case cases[] = {{3, "ab   fghij", 6}, {0, "abcdefghij", 3}, {-4, "abcdefghij", 3}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.count);
    test::Harness h;
    WriteAt(h.ui, 0, 1, "abcdefghij");
    // Differs from the colour of the letters, so the attributes show exactly which cells BlankRun
    // wrote.
    h.ui.console.textAttribute = 0x2C;
    BlankRun(h.ui, 2, 1, k.count);
    EXPECT_EQ(ScreenRow(h.ui.console, 2, 1, 10), k.row);
    EXPECT_EQ(std::pair(h.ui.console.CursorColumn(), h.ui.console.CursorRow()),
              std::pair(k.cursorColumn, 2));
    if (k.count > 0) {
      EXPECT_EQ(AttributeRow(h.ui.console, 2, 2, 6), "07 2C 2C 2C 07");
    }
  }
}

// The blanks take the current attribute and reach both edges of the inside without touching the
// frame. The cursor ends at the start of the cleared row.
TEST(ClearRow, BlanksTheWholeRowOfTheWindow) {
  test::Harness h;
  h.FillScreen();
  OpenWindow(h.ui, 10, 5, 30, 10, 15, 1, "");
  WriteAt(h.ui, 0, 2, Digits(19));
  h.ui.console.textAttribute = 0x2C;
  ClearRow(h.ui, 2);
  EXPECT_EQ(ScreenRow(h.ui.console, 8, 10, 30), "║" + std::string(19, ' ') + "║");
  EXPECT_EQ(AttributeAt(h.ui.console, 29, 8), 0x2C);
  EXPECT_EQ(std::pair(h.ui.console.CursorColumn(), h.ui.console.CursorRow()), std::pair(11, 8));
}

// Beep returns only when its tone is over: the second tone starts at 40, where the first one
// stopped. The times are the terminal's own count, so they can be compared exactly.
TEST(Beep, Sounds220HertzFor40Milliseconds) {
  test::Harness h;
  Beep(h.ui);
  Beep(h.ui);
  ASSERT_EQ(h.terminal.Tones().size(), 2u);
  EXPECT_EQ(h.terminal.BeepCount(), 2);
  const ScriptedTerminal::Tone& second = h.terminal.Tones()[1];
  EXPECT_EQ(second.hertz, 220);
  EXPECT_EQ(second.startMs, 40u);
  EXPECT_EQ(second.stopMs, 80u);
  EXPECT_EQ(h.terminal.NowMilliseconds(), 80u);
}

// Only the foreground digit changes: 0x4A becomes 0x4E for the rule and 0x4F afterwards. The rule
// fills all 80 cells of row 24 and must not run on into row 25.
TEST(StatusMessage, EmptyMessageDrawsTheRuleInYellow) {
  test::Harness h;
  h.ui.console.textAttribute = 0x4A;
  ShowStatusMessage(h.ui, "");
  EXPECT_EQ(ScreenRow(h.ui.console, 24), std::string(80, '-'));
  EXPECT_EQ(AttributeRow(h.ui.console, 24, 1, 3), "4E 4E 4E");
  EXPECT_EQ(AttributeAt(h.ui.console, 80, 24), 0x4E);
  EXPECT_EQ(ScreenRow(h.ui.console, 23), std::string(80, ' '));
  EXPECT_EQ(ScreenRow(h.ui.console, 25), std::string(80, ' '));
  EXPECT_EQ(h.ui.console.textAttribute, 0x4F);  // white, background kept
}

// At most 78 characters are shown, starting at offset 40 - length div 2. For 23 characters that is
// 40 - 11 = 29, and for 78 it is 1, so at least one cell of the rule stays visible on either side.
TEST(StatusMessage, MessageIsCutAndCentredOverTheRule) {
  struct Case {
    std::string message;
    int firstOffset;  // column inside the window; the screen column is one more
    size_t shown;
  };
  const Case cases[] = {
      {Digits(90), 1, 78}, {Digits(78), 1, 78}, {"X", 40, 1},
      {"AB", 39, 2},       {"ABC", 39, 3},      {"Suche in der Hilfedatei", 29, 23},
  };
  // Whatever attribute is current, the message has to come out as 0x70 and leave 0x1F behind.
  for (const int before : {0x4A, 0xCA, 0x00}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << k.message.size() << " characters after " << before);
      test::Harness h;
      // Drawn while the harness's first attribute is current, whose background is 0, so the rule
      // is 0x0E. The message must not recolour the cells beside it.
      ShowStatusMessage(h.ui, "");
      h.ui.console.textAttribute = static_cast<uint8_t>(before);
      ShowStatusMessage(h.ui, k.message);
      std::string expected(80, '-');
      expected.replace(static_cast<size_t>(k.firstOffset), k.shown, k.message.substr(0, k.shown));
      EXPECT_EQ(ScreenRow(h.ui.console, 24), expected);
      const int first = k.firstOffset + 1;
      const int last = first + static_cast<int>(k.shown) - 1;
      EXPECT_EQ(AttributeAt(h.ui.console, first, 24), 0x70);
      EXPECT_EQ(AttributeAt(h.ui.console, last, 24), 0x70);
      // With 78 characters this is column 1 and the next check reads column 80, so both stay on
      // the screen.
      EXPECT_EQ(AttributeAt(h.ui.console, first - 1, 24), 0x0E);
      EXPECT_EQ(AttributeAt(h.ui.console, last + 1, 24), 0x0E);
      EXPECT_EQ(h.ui.console.textAttribute, 0x1F);
    }
  }
}

// The main screen as start-up draws it: a full-screen window, black on
// cyan, whose inside row 22 is screen row 24.
struct MainScreen {
  test::Harness h;
  MainScreen() { OpenWindow(h.ui, 1, 1, 80, 25, 0, 3, "DOMAVEX 2.01"); }
  // Leaves out the frame in columns 1 and 80, so 78 cells remain.
  std::string BarRow() const { return ScreenRow(h.ui.console, 24, 2, 79); }
};

// The legends have fixed places, at offsets 1, 12, 22 and 69 of the inside. ESC stays at the right
// end although F4 and F5 are not shown; nothing moves up to fill a gap.
TEST(KeyBar, StartUpFlagsShowF1F2F3AndEsc) {
  MainScreen m;
  m.h.ui.keyBarFlags = {.f1Help = true, .f2Info = true, .f3End = true, .escEnd = true};
  DrawKeyBar(m.h.ui);
  EXPECT_EQ(m.BarRow(),
            " F1=Hilfe   F2=Info   F3=Ende                                        ESC=Ende ");
  EXPECT_EQ(ScreenRow(m.h.ui.console, 24, 3, 10), "F1=Hilfe");
  EXPECT_EQ(ScreenRow(m.h.ui.console, 24, 14, 20), "F2=Info");
  EXPECT_EQ(ScreenRow(m.h.ui.console, 24, 24, 30), "F3=Ende");
  EXPECT_EQ(ScreenRow(m.h.ui.console, 24, 71, 78), "ESC=Ende");
  // The window is black on cyan already, so the bar has the same colours as the empty row above
  // it.
  EXPECT_EQ(AttributeRow(m.h.ui.console, 24, 2, 79), AttributeRow(m.h.ui.console, 23, 2, 79));
  EXPECT_EQ(AttributeAt(m.h.ui.console, 3, 24), 0x30);
  EXPECT_EQ(m.h.ui.console.textAttribute, 0x3F);
}

// F3 and F4 share offset 22. With both flags set F4=Liste is seen, and its 8 characters cover the
// 7 of F3=Ende completely.
TEST(KeyBar, AllSixFlagsPutF4OverF3) {
  MainScreen m;
  m.h.ui.keyBarFlags = {true, true, true, true, true, true};
  DrawKeyBar(m.h.ui);
  EXPECT_EQ(m.BarRow(),
            " F1=Hilfe   F2=Info   F4=Liste  F5=Druckerwahl                       ESC=Ende ");
  EXPECT_EQ(ScreenRow(m.h.ui.console, 24, 2 + 22, 2 + 29), "F4=Liste");
  EXPECT_EQ(ScreenRow(m.h.ui.console, 24, 2 + 32, 2 + 45), "F5=Druckerwahl");
}

// Only the name of the key has a colour of its own: two cells for F1, three for ESC. The equals
// sign already belongs to the legend. The caller's 0x1E is not put back.
TEST(KeyBar, LegendsTakeTheCurrentAttributeAndKeysBlackOnCyan) {
  MainScreen m;
  m.h.ui.keyBarFlags = {.f1Help = true, .escEnd = true};
  m.h.ui.console.textAttribute = 0x1E;
  DrawKeyBar(m.h.ui);
  EXPECT_EQ(ScreenRow(m.h.ui.console, 24, 3, 10), "F1=Hilfe");
  EXPECT_EQ(AttributeRow(m.h.ui.console, 24, 3, 10), "30 30 1E 1E 1E 1E 1E 1E");
  EXPECT_EQ(AttributeRow(m.h.ui.console, 24, 71, 78), "30 30 30 1E 1E 1E 1E 1E");
  EXPECT_EQ(m.h.ui.console.textAttribute, 0x3F);
}

// The flags are left as the harness sets them up, which counts as none set. The current attribute
// still changes to 0x3F.
TEST(KeyBar, NoFlagsWritesNoLegend) {
  MainScreen m;
  DrawKeyBar(m.h.ui);
  EXPECT_EQ(m.BarRow(), std::string(78, ' '));
  EXPECT_EQ(m.h.ui.console.textAttribute, 0x3F);
}

TEST(KeyBar, RowOutsideTheWindowClearsTheCursorsRowFromTheCursor) {
  MainScreen m;
  WriteAt(m.h.ui, 0, 0, "abcdef");
  m.h.ui.console.PlaceCursor(3, 1);
  DrawKeyBar(m.h.ui);
  EXPECT_EQ(ScreenRow(m.h.ui.console, 2, 2, 9), "ab      ");
}

}  // namespace
}  // namespace domavex
