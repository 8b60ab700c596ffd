/*
 * Drives the text console on a scripted terminal and compares screen cells, attributes, cursor,
 * tones and key codes with fixed expectations. Most of the window tests start from a small cleared
 * window in a screen of '#', so a write that leaves the window changes a visible neighbour. Cursor
 * positions are set relative to the current window but read back as screen coordinates, which is
 * why the expected numbers carry the window's offset. Cases in a table build a new console each
 * time, so no attribute, cursor or queued key passes from one to the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "support/screen.h"
#include "support/ui_harness.h"

namespace domavex {
namespace {

using test::ScreenRow;

// A 5 x 3 window at screen columns 10 to 14, rows 5 to 7, on a screen of
// '#' so that any write outside it shows.
struct SmallWindow {
  test::Harness h;
  // Refers into h, so h has to be declared first: members are initialised in the order of their
  // declaration.
  Console& c = h.ui.console;
  SmallWindow() {
    c.textAttribute = 0x07;
    for (int row = 1; row <= kScreenRows; ++row) {
      c.PlaceCursor(1, row);
      // The last row gets only 79 characters, because filling the bottom right cell scrolls at
      // once and would move the pattern up a row.
      c.WriteText(std::string(row < kScreenRows ? 80 : 79, '#'));
    }
    // The window is set only after the fill, since PlaceCursor counts from the window's corner.
    // The border keeps attribute 0x07 while the inside is cleared in 0x1E.
    c.SetConsoleWindow(10, 5, 14, 7);
    c.textAttribute = 0x1E;
    c.ClearWindow();
  }
  // Rows 4 to 8, columns 9 to 15: the window and a border of one cell.
  std::vector<std::string> Around() const {
    std::vector<std::string> rows;
    for (int row = 4; row <= 8; ++row) rows.push_back(ScreenRow(c, row, 9, 15));
    return rows;
  }
};

TEST(ConsoleWriteText, WrapsScrollsAndStepsBackInsideTheWindow) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> rows;  // rows 5 to 7, columns 10 to 14
    int cursorColumn, cursorRow;    // screen
  };
  // The window holds 15 cells. The 15th letter, O, scrolls at once: ABCDE is lost and the cursor
  // waits at column 10 of an empty row 7. With 17 letters P and Q follow there, which puts the
  // cursor at 10 + 2 = 12.
  const Case cases[] = {
      {"fits in a row", "ABC", {"ABC  ", "     ", "     "}, 13, 5},
      {"wraps past the right edge", "ABCDEFG", {"ABCDE", "FG   ", "     "}, 12, 6},
      {"filling a row moves to the next", "ABCDE", {"ABCDE", "     ", "     "}, 10, 6},
      {"the last cell scrolls at once", "ABCDEFGHIJKLMNO", {"FGHIJ", "KLMNO", "     "}, 10, 7},
      {"scrolls below the bottom row", "ABCDEFGHIJKLMNOPQ", {"FGHIJ", "KLMNO", "PQ   "}, 12, 7},
      {"backspace steps left without erasing", "AB\bC", {"AC   ", "     ", "     "}, 12, 5},
      {"backspace stops at the left edge", "\b\bA", {"A    ", "     ", "     "}, 11, 5},
      {"CR LF ends the line", "AB\r\nC", {"AB   ", "C    ", "     "}, 11, 6},
      {"LF alone ends the line", "AB\nC", {"AB   ", "C    ", "     "}, 11, 6},
      {"CR returns to the left edge", "AB\rC", {"CB   ", "     ", "     "}, 11, 5},
      {"line ends scroll at the bottom", "A\nB\nC\nD", {"B    ", "C    ", "D    "}, 11, 7},
      {"other control bytes are glyphs", "\x01\x1b", {"☺←   ", "     ", "     "}, 12, 5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SmallWindow w;
    w.c.WriteText(k.text);
    // Rows 4 and 8 and the outer columns must still be '#', which shows that neither wrapping nor
    // scrolling touched the border.
    const std::vector<std::string> expected = {
        "#######", "#" + k.rows[0] + "#", "#" + k.rows[1] + "#", "#" + k.rows[2] + "#", "#######"};
    EXPECT_EQ(w.Around(), expected);
    EXPECT_EQ(w.c.CursorColumn(), k.cursorColumn);
    EXPECT_EQ(w.c.CursorRow(), k.cursorRow);
  }
}

TEST(ConsoleWriteText, ScrolledInRowIsBlankInTheTextAttribute) {
  SmallWindow w;
  w.c.WriteText("ABCDEFGHIJ");
  w.c.textAttribute = 0x4F;
  // The ten letters before fill rows 5 and 6 in 0x1E. These five fill row 7 and scroll: FGHIJ
  // moves to row 5 with its old attribute, KLMNO to row 6 in 0x4F, and the new row 7 is blank in
  // 0x4F, the attribute set at that moment.
  w.c.WriteText("KLMNO");
  EXPECT_EQ(test::AttributeRow(w.c, 5, 10, 14), "1E 1E 1E 1E 1E");
  EXPECT_EQ(test::AttributeRow(w.c, 6, 10, 14), "4F 4F 4F 4F 4F");
  EXPECT_EQ(test::AttributeRow(w.c, 7, 10, 14), "4F 4F 4F 4F 4F");
}

TEST(ConsoleWriteText, BellSoundsTheBeepAndWritesNothing) {
  SmallWindow w;
  w.c.WriteText("A\aB");
  EXPECT_EQ(ScreenRow(w.c, 5, 10, 14), "AB   ");
  // An assertion that ends the test here, because the next line indexes the first tone.
  ASSERT_EQ(w.h.terminal.BeepCount(), 1);
  EXPECT_EQ(w.h.terminal.Tones()[0].stopMs - w.h.terminal.Tones()[0].startMs, 40u);
}

TEST(ConsoleWindow, RejectedCornersKeepWindowAndCursor) {
  struct Corners {
    int x1, y1, x2, y2;
  };
  // Corners below 1, beyond column 80 or row 25, and a left or top edge past its opposite edge are
  // refused as a whole; no corner is clamped.
  const Corners rejected[] = {{0, 5, 14, 7},  {10, 0, 14, 7}, {10, 5, 81, 7}, {10, 5, 14, 26},
                              {15, 5, 14, 7}, {10, 8, 14, 7}, {-1, 5, 14, 7}};
  for (const Corners& r : rejected) {
    SCOPED_TRACE(testing::Message() << r.x1 << "," << r.y1 << "," << r.x2 << "," << r.y2);
    SmallWindow w;
    // Moves the cursor off the top left cell, so that a rejected call which still sent it home
    // would be noticed.
    w.c.PlaceCursor(3, 2);
    const WindowState before = w.c.SaveWindowState();
    w.c.SetConsoleWindow(r.x1, r.y1, r.x2, r.y2);
    const WindowState after = w.c.SaveWindowState();
    EXPECT_EQ(
        std::tuple(after.x1, after.y1, after.x2, after.y2, after.cursorColumn, after.cursorRow),
        std::tuple(before.x1, before.y1, before.x2, before.y2, before.cursorColumn,
                   before.cursorRow));
  }
  SmallWindow w;
  w.c.SetConsoleWindow(80, 25, 80, 25);  // one cell is a window
  EXPECT_EQ(w.c.WindowWidth(), 1);
  EXPECT_EQ(w.c.CursorColumn(), 80);
  EXPECT_EQ(w.c.CursorRow(), 25);
}

TEST(ConsoleWindow, PlaceCursorOutsideTheWindowIsIgnored) {
  SmallWindow w;
  w.c.PlaceCursor(2, 3);
  // The start position (2, 3) is screen column 10 + 1 = 11, row 5 + 2 = 7. Each pair has just one
  // coordinate outside 1 to 5 or 1 to 3, and even then the valid one must not be applied.
  for (const auto& [x, y] : {std::pair{0, 1}, {6, 1}, {1, 0}, {1, 4}, {-3, 2}}) {
    w.c.PlaceCursor(x, y);
    EXPECT_EQ(w.c.CursorColumn(), 11) << x << "," << y;
    EXPECT_EQ(w.c.CursorRow(), 7) << x << "," << y;
  }
}

TEST(ConsoleWindow, ClearToLineEndBlanksFromTheCursorAndKeepsIt) {
  SmallWindow w;
  w.c.WriteText("ABCDEFGHIJ");
  // Window column 3 is screen column 12, so cells 12 to 14 are blanked in the new attribute while
  // A and B keep 0x1E.
  w.c.PlaceCursor(3, 1);
  w.c.textAttribute = 0x20;
  w.c.ClearToLineEnd();
  EXPECT_EQ(w.Around()[1], "#AB   #");
  EXPECT_EQ(w.Around()[2], "#FGHIJ#");
  EXPECT_EQ(test::AttributeRow(w.c, 5, 10, 14), "1E 1E 20 20 20");
  EXPECT_EQ(w.c.CursorColumn(), 12);
  w.c.ClearWindow();
  EXPECT_EQ(w.Around()[2], "#     #");
  EXPECT_EQ(test::AttributeAt(w.c, 14, 7), 0x20);
  EXPECT_EQ(w.c.CursorColumn(), 10);
  EXPECT_EQ(w.c.CursorRow(), 5);
}

TEST(ConsoleAttribute, ColourAndBackgroundKeepTheOtherBits) {
  struct Case {
    uint8_t before;
    bool background;
    int colour;
    uint8_t after;
  };
  // clang-format off
  const Case cases[] = {
      {0x17, false, 14, 0x1E},  // foreground only
      {0x17, false, 20, 0x94},  // 16 and more: colour mod 16 and blink
      {0x17, false, 31, 0x9F},
      {0x9E, false, 3, 0x13},  // below 16 the blink goes off
      {0x9E, true, 15, 0xFE},  // background mod 8, blink kept
      {0x1E, true, 9, 0x1E},
      {0x0F, true, 3, 0x3F},
      {0x70, true, 0, 0x00},
  };
  // clang-format on
  for (const Case& k : cases) {
    // Bits 0 to 3 hold the foreground, 4 to 6 the background and 7 the blink. Colour 20 on 0x17
    // gives 20 mod 16 = 4 plus blink, with background 1 kept: 0x94. Background 9 on 0x1E gives 9
    // mod 8 = 1, so nothing changes.
    test::Harness h;
    h.ui.console.textAttribute = k.before;
    if (k.background) {
      h.ui.console.SetBackground(k.colour);
    } else {
      h.ui.console.SetTextColour(k.colour);
    }
    EXPECT_EQ(h.ui.console.textAttribute, k.after)
        << std::hex << int(k.before) << (k.background ? " background " : " colour ") << std::dec
        << k.colour;
  }
}

TEST(ConsoleAttribute, StartAttributeIsTheFirstAndComesBack) {
  test::Harness h;
  EXPECT_EQ(h.ui.console.textAttribute, 0x07);
  h.ui.console.textAttribute = 0x9E;
  h.ui.console.RestoreStartAttribute();
  EXPECT_EQ(h.ui.console.textAttribute, 0x07);
}

TEST(ConsoleKeys, ExtendedKeyReadsAsZeroThenItsScanCode) {
  test::Harness h;
  Console& c = h.ui.console;
  h.terminal.Type("a");
  h.terminal.PressExtended(scan::F1);
  h.terminal.Press({27, 0});
  EXPECT_EQ(c.ReadKeyCode(), 'a');
  EXPECT_EQ(c.ReadKeyCode(), 0);
  // Only ESC is still queued in the terminal: it gave up F1 as one key, and the console holds the
  // scan code for the next read.
  EXPECT_EQ(h.terminal.PendingKeys(), 1u);  // the scan code is not a new key
  EXPECT_TRUE(c.IsKeyWaiting());
  EXPECT_EQ(c.ReadKeyCode(), scan::F1);
  EXPECT_EQ(c.ReadKeyCode(), 27);
  EXPECT_FALSE(c.IsKeyWaiting());
}

TEST(ConsoleKeys, ScanCodeAloneIsStillWaiting) {
  test::Harness h;
  h.terminal.PressExtended(scan::Up);
  EXPECT_EQ(h.ui.console.ReadKeyCode(), 0);
  // With nothing left in the terminal, the held scan code alone has to count as waiting. A caller
  // that polls before reading would otherwise miss the second half of the key.
  EXPECT_TRUE(h.ui.console.IsKeyWaiting());
  EXPECT_EQ(h.ui.console.ReadKeyCode(), scan::Up);
  EXPECT_FALSE(h.ui.console.IsKeyWaiting());
}

TEST(ConsoleSound, TonesOf18HertzOrLessAreSilent) {
  test::Harness h;
  h.ui.console.StartTone(18);
  h.ui.console.StartTone(0);
  EXPECT_TRUE(h.terminal.Tones().empty());
  h.ui.console.StartTone(19);
  h.ui.console.WaitMilliseconds(25);
  h.ui.console.StopTone();
  ASSERT_EQ(h.terminal.Tones().size(), 1u);
  EXPECT_EQ(h.terminal.Tones()[0].hertz, 19);
  // The scripted clock starts at 0 and only the wait advances it, so the tone stops at 25.
  EXPECT_EQ(h.terminal.Tones()[0].stopMs, 25u);
}

TEST(ConsoleCells, SavedRowByRowCharacterFirstAndPutBack) {
  SmallWindow w;
  w.c.SetConsoleWindow(20, 3, 21, 4);
  w.c.textAttribute = 0x12;
  w.c.WriteText("ab");
  w.c.textAttribute = 0x34;
  // The fourth cell is left unwritten, since filling it would scroll the window. Setting a window
  // clears nothing, so that cell still holds '#' in 0x07 and is saved that way: 2 x 2 cells of two
  // bytes make 8.
  w.c.WriteText("c");
  EXPECT_EQ(w.c.WindowCellBytes(), 8);
  const std::vector<uint8_t> saved = w.c.SaveWindowCells();
  EXPECT_EQ(saved, (std::vector<uint8_t>{'a', 0x12, 'b', 0x12, 'c', 0x34, '#', 0x07}));
  w.c.ClearWindow();
  w.c.RestoreWindowCells(saved);
  EXPECT_EQ(ScreenRow(w.c, 3, 19, 22), "#ab#");
  EXPECT_EQ(ScreenRow(w.c, 4, 19, 22), "#c##");
}

}  // namespace
}  // namespace domavex
