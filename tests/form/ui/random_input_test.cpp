// Seeded random key sequences and window sequences: whatever arrives, the
// editor's cursor stays in its field, texts stay within 80 characters and
// the window stack gives back exactly what it covered.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "form/ui/dialogs.h"
#include "form/ui/editor.h"
#include "form/ui/output.h"
#include "form/ui/windows.h"
#include "support/ui_harness.h"

namespace domavex {
namespace {

// Gives 0 to n - 1, so n must not be 0. A plain remainder yields the same numbers for a seed with
// every standard library, which the standard distributions do not promise.
unsigned Below(std::mt19937& random, size_t n) { return static_cast<unsigned>(random() % n); }

// Out of 100 keys about 30 are characters from 32 to 255, 10 are control codes, 50 come from
// kScans and 10 have any scan code. The scan codes 8, 13 and 27 are in the list because the editor
// takes them for Backspace, Enter and ESC.
PcKey RandomKey(std::mt19937& random) {
  static constexpr uint8_t kScans[] = {scan::F1,   scan::F2,    scan::F3,   scan::F4,   scan::F5,
                                       scan::F6,   scan::F10,   scan::Home, scan::Up,   scan::PgUp,
                                       scan::Left, scan::Right, scan::End,  scan::Down, scan::PgDn,
                                       scan::Ins,  scan::Del,   8,          13,         27};
  auto below = [&](unsigned n) { return static_cast<uint8_t>(Below(random, n)); };
  const unsigned pick = Below(random, 100);
  if (pick < 30) return {static_cast<uint8_t>(32 + below(224)), 0};  // a character
  if (pick < 40) return {below(32), 0};                              // a control code
  if (pick < 90) return {0, kScans[below(std::size(kScans))]};       // a known key
  return {0, below(256)};                                            // any extended key
}

// The bounds are checked at every key read, not just at the end, so a cursor that leaves the field
// for a moment is caught as well.
TEST(RandomInput, EditFieldKeepsItsInvariants) {
  std::mt19937 random(20240601);
  for (int round = 0; round < 300; ++round) {
    test::Harness h;
    OpenWindow(h.ui, 1, 1, 80, 25, 0, 3, "");
    const int width = 1 + static_cast<int>(Below(random, 70));
    // Column plus width is at most 76, so the field ends in screen column 77 or before, inside the
    // window.
    const int column = static_cast<int>(Below(random, static_cast<unsigned>(77 - width)));
    const int row = static_cast<int>(Below(random, 23));
    // Holds 0 to 80 characters, so the text may be empty or longer than the field.
    Text text(Below(random, 81), 'x');
    for (char& c : text) c = static_cast<char>(32 + Below(random, 224));
    for (int i = 0; i < 60; ++i) h.terminal.Press(RandomKey(random));
    // The 60 random keys may include none that ends the edit; this Enter does.
    h.terminal.Type("\r");
    const int firstColumn = 2 + column;
    // Reads the caller's text while the edit is running, so the checks need EditField to keep it
    // up to date from key to key.
    h.terminal.SetBeforeKeyHook([&] {
      const int pos = h.ui.console.CursorColumn() - firstColumn + 1;
      ASSERT_EQ(h.ui.console.CursorRow(), 2 + row);
      ASSERT_GE(pos, 1);
      ASSERT_LE(pos, width);
      // The cursor may stand one cell behind the text but no further: with 3 characters, on
      // position 4.
      ASSERT_LE(pos, static_cast<int>(text.size()) + 1);
      ASSERT_LE(text.size(), 80u);
    });
    EditField(h.ui, column, row, width, text);
    EXPECT_LE(text.size(), 80u);
    EXPECT_TRUE(text.empty() || text.back() != ' ');
    EXPECT_EQ(h.ui.windows.Depth(), 1);
    EXPECT_EQ(h.ui.console.WindowLeft(), 2);
    EXPECT_EQ(h.ui.console.WindowBottom(), 24);
  }
}

TEST(RandomInput, AskYesNoAlwaysEndsWithAConsistentAnswer) {
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    test::Harness h;
    OpenQuestionWindow(h.ui);
    const test::ConsoleSnapshot window = h.Snapshot();
    for (int i = 0; i < 20; ++i) h.terminal.Press(RandomKey(random));
    // Queued last, so that a question still open after the random keys gets an answer.
    h.terminal.Type("n");
    const bool yes = AskYesNo(h.ui, "Verschlüsselung Beenden? "_cp, "j");
    // Only a yes is tied to a key state here; after a no the state is left unchecked.
    if (yes) {
      EXPECT_EQ(h.ui.keyState, KeyState::Accept);
    }
    EXPECT_EQ(h.ui.windows.Depth(), 1);
    EXPECT_EQ(h.ui.console.WindowLeft(), window.state.x1);
    EXPECT_EQ(h.ui.console.WindowBottom(), window.state.y2);
    CloseWindow(h.ui);
    EXPECT_TRUE(h.ui.windows.Empty());
  }
}

TEST(RandomInput, AnyWindowSequenceClosesBackToTheFirstScreen) {
  std::mt19937 random(42);
  for (int round = 0; round < 200; ++round) {
    test::Harness h;
    h.FillScreen(5, 5, 0x1E);
    // Holds one entry more than there are open windows. The first only marks the empty stack; each
    // later one is the console just before a window was opened, which the matching close must
    // bring back.
    std::vector<test::ConsoleSnapshot> beforeOpen = {h.Snapshot()};
    for (int step = 0; step < 30; ++step) {
      const auto action = Below(random, 4);
      if (action < 2) {
        // For 80 this gives -2 to 83 and for 25 it gives -2 to 28, so some corners lie off the
        // screen.
        auto corner = [&](int limit) { return static_cast<int>(random() % (limit + 6)) - 2; };
        int x1 = corner(80), x2 = corner(80), y1 = corner(25), y2 = corner(25);
        if (Below(random, 4) != 0) {  // mostly valid corners
          if (x1 > x2) std::swap(x1, x2);
          if (y1 > y2) std::swap(y1, y2);
        }
        // Taken for unusable corners too: they still put a window on the stack, and that one has
        // to be closed like the others.
        beforeOpen.push_back(h.Snapshot());
        OpenWindow(h.ui, x1, y1, x2, y2, static_cast<int>(Below(random, 256)),
                   static_cast<int>(Below(random, 16)), "T");
      } else if (action == 2) {
        // Columns run from -5 to 84 and rows from -5 to 24, so many positions lie outside the
        // window, and nothing written may survive its close.
        WriteAt(h.ui, static_cast<int>(Below(random, 90)) - 5,
                static_cast<int>(Below(random, 30)) - 5, "Ein Text, der auch umbricht und rollt");
        h.ui.console.SetTextColour(static_cast<int>(Below(random, 32)));
      } else if (beforeOpen.size() > 1) {
        CloseWindow(h.ui);
        EXPECT_EQ(h.Snapshot(), beforeOpen.back()) << "round " << round << " step " << step;
        beforeOpen.pop_back();
      }
      ASSERT_EQ(h.ui.windows.Depth(), static_cast<int>(beforeOpen.size()) - 1);
    }
    // Closes what the 30 steps left open, newest first.
    while (beforeOpen.size() > 1) {
      CloseWindow(h.ui);
      EXPECT_EQ(h.Snapshot(), beforeOpen.back()) << "round " << round;
      beforeOpen.pop_back();
    }
  }
}

}  // namespace
}  // namespace domavex
