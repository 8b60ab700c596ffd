/*
 * Exercises the window stack: opening saves the covered cells, draws a frame and makes the inside
 * the current window, and closing in reverse order has to bring back the earlier state. Several
 * tests take a snapshot before opening and compare it as a whole after closing, so a single wrong
 * cell or a misplaced cursor fails them. In between, the screen is read to check frames, titles
 * and colours. The top window has double lines and a covered one single lines, so opening and
 * closing also redraw the window beneath. ResetWindows differs: it drops the stack and leaves the
 * cells alone.
 */
#include "form/ui/windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form/ui/output.h"
#include "support/screen.h"
#include "support/ui_harness.h"

namespace domavex {
namespace {

using test::AttributeAt;
using test::AttributeRow;
using test::ScreenRow;

// Before each further window the current one is written to and its colour changed. A close must
// restore that later state, not the one right after opening.
TEST(WindowStack, ThreeDeepFramesSwitchAndEveryCloseRestoresExactly) {
  test::Harness h;
  Ui& ui = h.ui;
  h.FillScreen(33, 7, 0x4E);
  const test::ConsoleSnapshot beforeA = h.Snapshot();

  OpenWindow(ui, 5, 3, 60, 20, 15, 1, "ALPHA");
  // The window is 56 columns wide and (56 - 5) div 2 = 25, so ALPHA starts in column 5 + 25 = 30.
  EXPECT_EQ(ScreenRow(ui.console, 3, 28, 36), "══ALPHA══");
  EXPECT_EQ(AttributeRow(ui.console, 3, 29, 35), "17 7F 7F 7F 7F 7F 17");
  WriteAt(ui, 2, 1, "im ersten Fenster");
  ui.console.SetTextColour(12);
  const test::ConsoleSnapshot beforeB = h.Snapshot();

  OpenWindow(ui, 10, 6, 50, 16, 0, 7, "BETA");
  // The covered window is single-lined, its title in the frame attribute.
  EXPECT_EQ(ScreenRow(ui.console, 3, 28, 36), "──ALPHA──");
  EXPECT_EQ(AttributeRow(ui.console, 3, 29, 35), "17 17 17 17 17 17 17");
  EXPECT_EQ(ScreenRow(ui.console, 3, 5, 5) + ScreenRow(ui.console, 20, 60, 60), "┌┘");
  EXPECT_EQ(ScreenRow(ui.console, 6, 27, 32), "═BETA═");
  WriteAt(ui, 30, 5, "Mitte");
  ui.console.textAttribute = 0x2A;
  ui.console.PlaceCursor(4, 9);
  const test::ConsoleSnapshot beforeC = h.Snapshot();

  // The third window covers parts of both frames.
  OpenWindow(ui, 45, 12, 70, 22, 14, 4, "GAMMA");
  EXPECT_EQ(ScreenRow(ui.console, 12, 45, 70), "╔═════════GAMMA══════════╗");
  EXPECT_EQ(ScreenRow(ui.console, 6, 27, 32), "─BETA─");
  // The frame attribute is the background with foreground 7. On background 7 that is 0x77, so the
  // covered title has the colour of its own ground.
  EXPECT_EQ(AttributeRow(ui.console, 6, 28, 31), "77 77 77 77");
  EXPECT_EQ(ScreenRow(ui.console, 3, 28, 36), "──ALPHA──");
  EXPECT_EQ(ui.windows.Depth(), 3);
  WriteAt(ui, 0, 0, "unten rechts");
  ui.console.SetBackground(5);

  // The snapshots were taken while the window now uncovered was on top, so a close also has to
  // give it back its double lines and its title colour.
  CloseWindow(ui);
  EXPECT_EQ(h.Snapshot(), beforeC);
  CloseWindow(ui);
  EXPECT_EQ(h.Snapshot(), beforeB);
  CloseWindow(ui);
  EXPECT_EQ(h.Snapshot(), beforeA);
  EXPECT_TRUE(ui.windows.Empty());
}

// The title is cut to W - 2 characters and starts (W - length) div 2 cells right of the corner.
// For AB in 11 columns that is 4, so the spare cell falls behind the title: three lines before it,
// four after.
TEST(WindowStack, TitleIsCutAndCentredInTheTopEdge) {
  struct Case {
    int x1, x2;
    std::string title;
    std::string topRow;  // columns x1 to x2 of the top row
  };
  const Case cases[] = {
      {20, 60, "HINWEIS", "╔════════════════HINWEIS════════════════╗"},
      {1, 10, "AB", "╔═══AB═══╗"},
      {1, 11, "AB", "╔═══AB════╗"},
      {1, 11, "ABC", "╔═══ABC═══╗"},
      {10, 21, "ABCDEFGHIJKLMNOP", "╔ABCDEFGHIJ╗"},  // cut to W - 2
      {1, 10, "", "╔════════╗"},
      {1, 3, "XYZ", "╔X╗"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.title + " in " + std::to_string(k.x2 - k.x1 + 1) + " columns");
    test::Harness h;
    OpenWindow(h.ui, k.x1, 4, k.x2, 8, 15, 0, k.title);
    EXPECT_EQ(ScreenRow(h.ui.console, 4, k.x1, k.x2), k.topRow);
  }
  // The HINWEIS box: its title stands at screen columns 37 to 43.
  test::Harness h;
  OpenWindow(h.ui, 20, 18, 60, 22, 15, 0, "HINWEIS");
  EXPECT_EQ(ScreenRow(h.ui.console, 18, 37, 43), "HINWEIS");
}

TEST(WindowStack, TitleIsKeptAsItsFirst63Characters) {
  std::string title;
  for (int i = 0; i < 10; ++i) title += "0123456789";
  test::Harness h;
  OpenWindow(h.ui, 1, 1, 80, 25, 15, 1, title);
  // The limit of 63 is separate from the cut to the width, which would leave 78 characters here.
  EXPECT_EQ(h.ui.windows.top->title, title.substr(0, 63));
  // Centred: (80 - 63) div 2 + 1 = column 9 to 71.
  EXPECT_EQ(ScreenRow(h.ui.console, 1, 8, 72), "═" + title.substr(0, 63) + "═");
  // The whole area under the window is saved, with two bytes for each cell, its character and its
  // attribute.
  EXPECT_EQ(h.ui.windows.top->savedCells.size(), 80u * 25u * 2u);
}

// The inside takes bit 7 and the low four bits of the foreground and the low three bits of the
// background: 0x9E on 2 gives 0x80 + 0x20 + 0x0E = 0xAE. The frame takes four background bits and
// foreground 7, which is why 15 gives 0xF7 there but 0x70 inside.
TEST(WindowStack, OpenWindowColoursAndCursor) {
  struct Case {
    int foreground, background;
    uint8_t inside, frame;
  };
  const Case cases[] = {
      {0, 15, 0x70, 0xF7},    // black on light grey; the frame's bit 7 set
      {15, 1, 0x1F, 0x17},    // white on blue
      {15, 0, 0x0F, 0x07},    // the HINWEIS boxes
      {0, 3, 0x30, 0x37},     // the main screen
      {0x9E, 2, 0xAE, 0x27},  // bit 7 of the foreground is kept
      {0x7E, 2, 0x2E, 0x27},  // its background bits are not
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.foreground << " on " << k.background);
    test::Harness h;
    OpenWindow(h.ui, 20, 5, 40, 10, k.foreground, k.background, "T");
    const Console& c = h.ui.console;
    EXPECT_EQ(c.textAttribute, k.inside);
    EXPECT_EQ(AttributeAt(c, 21, 6), k.inside);
    EXPECT_EQ(AttributeAt(c, 39, 9), k.inside);
    EXPECT_EQ(AttributeAt(c, 20, 5), k.frame);
    EXPECT_EQ(AttributeAt(c, 40, 10), k.frame);
    EXPECT_EQ(AttributeAt(c, 30, 5), 0x7F);  // the title
    // Opening puts the cursor on the first inside cell, one column and one row in from the corner.
    EXPECT_EQ(std::pair(c.CursorColumn(), c.CursorRow()), std::pair(21, 6));
    EXPECT_EQ(std::pair(c.WindowLeft(), c.WindowTop()), std::pair(21, 6));
    EXPECT_EQ(std::pair(c.WindowRight(), c.WindowBottom()), std::pair(39, 9));
  }
}

TEST(WindowStack, CornersCountOnlyTheirLow8Bits) {
  test::Harness plain, wide;
  OpenWindow(plain.ui, 20, 18, 60, 22, 15, 0, "HINWEIS");
  // The values 276, 530, 316 and 278 leave 20, 18, 60 and 22 once multiples of 256 are dropped,
  // the corners of the plain window.
  OpenWindow(wide.ui, 256 + 20, 512 + 18, 256 + 60, 256 + 22, 15, 0, "HINWEIS");
  EXPECT_EQ(wide.Snapshot(), plain.Snapshot());
}

// A pop or close without an open window is allowed, and must move neither the cursor nor the
// window bounds.
TEST(WindowStack, PoppingAnEmptyStackChangesNothing) {
  test::Harness h;
  h.FillScreen(12, 13, 0x5B);
  const test::ConsoleSnapshot before = h.Snapshot();
  PopWindow(h.ui);
  CloseWindow(h.ui);
  EXPECT_EQ(h.Snapshot(), before);
  EXPECT_TRUE(h.ui.windows.Empty());
}

TEST(WindowStack, ResetLeavesTheScreenAndForgetsTheWindows) {
  test::Harness h;
  h.FillScreen();
  OpenWindow(h.ui, 5, 3, 60, 20, 15, 1, "ALPHA");
  OpenWindow(h.ui, 10, 6, 50, 16, 0, 7, "BETA");
  // Copied while both windows are up. The reset gives the bounds back to the whole screen and puts
  // the cursor at 1, 1, but these cells must stay.
  const ScreenCells drawn = h.ui.console.Cells();
  ResetWindows(h.ui);
  EXPECT_EQ(h.ui.console.Cells(), drawn);
  EXPECT_TRUE(h.ui.windows.Empty());
  const WindowState whole = h.ui.console.SaveWindowState();
  EXPECT_EQ(std::tuple(whole.x1, whole.y1, whole.x2, whole.y2, whole.cursorColumn, whole.cursorRow),
            std::tuple(1, 1, 80, 25, 1, 1));

  CloseWindow(h.ui);  // nothing left to close
  EXPECT_EQ(h.ui.console.Cells(), drawn);
  EXPECT_EQ(h.ui.console.WindowRight(), 80);

  // A later window does not turn the forgotten frame single-lined.
  const test::ConsoleSnapshot beforeC = h.Snapshot();
  // Lies inside the old BETA frame, whose corner in column 10 keeps its double lines because the
  // stack no longer knows that window.
  OpenWindow(h.ui, 20, 9, 30, 12, 15, 0, "");
  EXPECT_EQ(ScreenRow(h.ui.console, 6, 10, 12), "╔══");
  CloseWindow(h.ui);
  EXPECT_EQ(h.Snapshot(), beforeC);
}

TEST(WindowStack, RejectedCornersFrameTheCurrentWindowAndPopUndoesIt) {
  test::Harness h;
  h.FillScreen();
  OpenWindow(h.ui, 10, 5, 50, 15, 15, 1, "A");
  const test::ConsoleSnapshot beforePush = h.Snapshot();
  // Columns 0 and 90 are off the screen. The push still adds an entry and draws a frame, so it
  // needs a pop of its own.
  PushWindow(h.ui, 0, 5, 90, 15, "R", 0x7F, 0x47);
  // The inside of A (columns 11 to 49, rows 6 to 14) is framed instead.
  EXPECT_EQ(ScreenRow(h.ui.console, 6, 10, 12), "│╔═");
  EXPECT_EQ(ScreenRow(h.ui.console, 14, 48, 50), "═╝│");
  EXPECT_EQ(AttributeAt(h.ui.console, 11, 6), 0x47);
  EXPECT_EQ(std::pair(h.ui.console.WindowLeft(), h.ui.console.WindowTop()), std::pair(12, 7));
  EXPECT_EQ(std::pair(h.ui.console.WindowRight(), h.ui.console.WindowBottom()), std::pair(48, 13));
  PopWindow(h.ui);
  EXPECT_EQ(h.Snapshot(), beforePush);

  // On an empty stack the whole screen is the window that gets framed.
  CloseWindow(h.ui);
  const test::ConsoleSnapshot empty = h.Snapshot();
  // Rejected because the left edge 5 lies to the right of the right edge 4.
  PushWindow(h.ui, 5, 5, 4, 9, "R", 0x7F, 0x47);
  // Drawing the bottom right corner must not scroll the screen, or the top left corner would be
  // gone.
  EXPECT_EQ(ScreenRow(h.ui.console, 1, 1, 2) + ScreenRow(h.ui.console, 25, 79, 80), "╔══╝");
  PopWindow(h.ui);
  EXPECT_EQ(h.Snapshot(), empty);
}

TEST(WindowStack, WindowsUnderThreeCellsWideOrHighCloseExactly) {
  struct Corners {
    int x1, y1, x2, y2;
  };
  // Six of these have no inside cell at all; 10, 10 to 12, 12 is just large enough for one. The
  // corner 80, 25 is the last cell of the screen.
  const Corners tiny[] = {{10, 10, 10, 10}, {10, 10, 11, 11}, {10, 10, 14, 10}, {80, 25, 80, 25},
                          {1, 1, 2, 25},    {10, 10, 12, 12}, {79, 1, 80, 1}};
  for (const Corners& t : tiny) {
    SCOPED_TRACE(testing::Message() << t.x1 << "," << t.y1 << "," << t.x2 << "," << t.y2);
    test::Harness h;
    h.FillScreen(40, 12, 0x1E);
    const test::ConsoleSnapshot before = h.Snapshot();
    OpenWindow(h.ui, t.x1, t.y1, t.x2, t.y2, 15, 1, "TITEL");
    // Longer than any of these windows can hold, so it would show up outside the corners if
    // writing were not confined to the window.
    WriteAt(h.ui, 0, 0, "ein Text, der nirgends hinpasst");
    OpenWindow(h.ui, t.x1, t.y1, t.x2, t.y2, 0, 7, "");  // over the empty inside
    WriteAt(h.ui, 0, 0, "noch einer");
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        const bool inside = column >= t.x1 && column <= t.x2 && row >= t.y1 && row <= t.y2;
        if (!inside) {
          // Cells counts rows and columns from 0, the loops count from 1.
          EXPECT_EQ(h.ui.console.Cells()[row - 1][column - 1], before.cells[row - 1][column - 1])
              << "column " << column << " row " << row;
        }
      }
    }
    // Two windows were opened on the same corners, so it takes two closes to get back to the first
    // screen.
    CloseWindow(h.ui);
    CloseWindow(h.ui);
    EXPECT_EQ(h.Snapshot(), before);
  }
}

}  // namespace
}  // namespace domavex
