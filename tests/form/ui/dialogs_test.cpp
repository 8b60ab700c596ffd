/*
 * Runs the dialogs against a scripted terminal whose hook looks at the screen just before a key is
 * read, the moment at which the user would see it. Question and Notice set up the screen, queue
 * the keys and record those views; the tests then call the dialog and compare the views, the key
 * state and the keys left over. Keys must be queued before the dialog is called, because it reads
 * them while it runs. Notices must put back the screen they covered, whereas the info box stays
 * open until its caller closes it.
 */
#include "form/ui/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form/ui/windows.h"
#include "support/screen.h"
#include "support/ui_harness.h"

namespace domavex {
namespace {

using test::AttributeAt;
using test::ScreenRow;

using test::Ch;
using test::Ext;
constexpr PcKey kEnter = {13, 0}, kEsc = {27, 0};

// The question window every caller opens; the prompt starts at screen
// column 21 of row 20 and the default answer stands right after it.
struct Question {
  test::Harness h;
  std::vector<std::string> rows;  // the prompt's row at every key read
  int answerColumn = 0;

  Question(std::string_view prompt, const std::vector<PcKey>& keys) {
    OpenQuestionWindow(h.ui);
    // The prompt is in code page 437, one byte for each cell, so its size is its width on the
    // screen: "Weiter? " has 8 characters and puts the answer at column 29.
    answerColumn = 21 + static_cast<int>(prompt.size());
    for (const PcKey& key : keys) h.terminal.Press(key);
    // The hook keeps a pointer to this object, so a Question has to stay where it was built for as
    // long as keys are read.
    h.terminal.SetBeforeKeyHook([this] {
      EXPECT_EQ(h.ui.console.CursorColumn(), answerColumn) << "the cursor is on the answer";
      EXPECT_EQ(h.ui.console.CursorRow(), 20);
      // Reads one cell past the answer as well, so that a character written too far would show.
      rows.push_back(ScreenRow(h.ui.console, 20, 21, answerColumn + 1));
    });
  }
};

TEST(AskYesNo, AnswersKeysAndKeyState) {
  // A view first: clang 14 crashes on a string made straight from _cp.
  const std::string_view prompt = "Noch eine Datei ver- oder entschlüsseln? "_cp;
  const std::string shown = Cp437ToUtf8(prompt);
  struct Case {
    const char* name;
    std::vector<PcKey> keys;
    bool yes;
    KeyState state;
    std::string answer;  // what stays in the answer's cell and the one after
    // Counts keys, not codes: the case with five extended keys and N expects 6 reads, so the hook
    // does not run again for a scan code.
    size_t reads;
  };
  // clang-format off
  const Case cases[] = {
      {"Enter takes the default", {kEnter}, true, KeyState::Accept, "j ", 1},
      {"j", {Ch('j')}, true, KeyState::Accept, "j ", 1},
      {"J", {Ch('J')}, true, KeyState::Accept, "J ", 1},
      {"n", {Ch('n')}, false, KeyState::Accept, "n ", 1},
      {"N", {Ch('N')}, false, KeyState::Accept, "N ", 1},
      {"ESC", {kEsc}, false, KeyState::Escape, "j ", 1},
      {"F3", {Ext(scan::F3)}, false, KeyState::EndKey, "j ", 1},
      {"another character asks again", {Ch('x'), Ch('n')}, false, KeyState::Accept, "n ", 2},
      {"Enter after another character", {Ch('x'), Ch('1'), kEnter}, true, KeyState::Accept, "j ",
       3},
      {"ESC after another character", {Ch('x'), kEsc}, false, KeyState::Escape, "j ", 2},
      {"extended keys answer nothing",
       {Ext(scan::F1), Ext(scan::Up), Ext(scan::F10), Ext(0x4A), Ext(0x31), Ch('N')},
       false,
       KeyState::Accept,
       "N ",
       6},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Question q(prompt, k.keys);
    // No case expects Help, so a path that forgot to set the key state would fail.
    q.h.ui.keyState = KeyState::Help;
    EXPECT_EQ(AskYesNo(q.h.ui, prompt, "j"), k.yes);
    EXPECT_EQ(q.h.ui.keyState, k.state);
    EXPECT_EQ(q.h.terminal.PendingKeys(), 0u);
    ASSERT_EQ(q.rows.size(), k.reads);
    // Every read finds the question again with its default.
    for (const std::string& row : q.rows) EXPECT_EQ(row, shown + "j ");
    // A typed answer replaces the default in its cell, in the case in which it was typed. Enter,
    // ESC and F3 leave the default standing, also after a refused character.
    EXPECT_EQ(ScreenRow(q.h.ui.console, 20, 21, q.answerColumn + 1), shown + k.answer);
  }
}

TEST(AskYesNo, DefaultThatIsNoAnswerMakesEnterAskAgain) {
  // Since "x" is neither yes nor no, Enter cannot take it. The question comes back with the same
  // default until J answers it, which makes three reads.
  Question q("Weiter? ", {kEnter, kEnter, Ch('J')});
  EXPECT_TRUE(AskYesNo(q.h.ui, "Weiter? ", "x"));
  EXPECT_EQ(q.rows, (std::vector<std::string>{"Weiter? x ", "Weiter? x ", "Weiter? x "}));
}

TEST(AskYesNo, DefaultNoAnswersEnterWithFalse) {
  Question q("Beenden? ", {kEnter});
  EXPECT_FALSE(AskYesNo(q.h.ui, "Beenden? ", "N"));
  // ESC and F3 also return false; only the key state tells a caller that this was an answered no.
  EXPECT_EQ(q.h.ui.keyState, KeyState::Accept);
}

TEST(WaitForKey, ConsumesTheWholeKeyAndKeepsTheKeyState) {
  struct Case {
    const char* name;
    PcKey key;
  };
  const Case cases[] = {{"extended", Ext(scan::F1)}, {"character", Ch('b')}, {"ESC", kEsc}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    test::Harness h;
    h.terminal.Press(k.key);
    h.terminal.Type("a");
    h.ui.keyState = KeyState::Back;
    WaitForKey(h.ui);
    EXPECT_EQ(h.ui.keyState, KeyState::Back);
    EXPECT_EQ(h.terminal.PendingKeys(), 1u);
    // Reading 'a' proves that the scan code of F1 was consumed too. The count of pending keys
    // could not show that, as a half-read key has already left the terminal.
    EXPECT_EQ(h.ui.console.ReadKeyCode(), 'a');
  }
}

// A notice box on a screen of distinct cells, seen at its key read.
struct Notice {
  test::Harness h;
  std::vector<std::string> rows;  // screen rows 18 to 22 at the key read
  int from, to;
  // Stays at -1 if no key was ever read; a 1 shows that the beep came before the wait and not
  // after it.
  int beepsBeforeKey = -1;

  Notice(int left, int right) : from(left), to(right) {
    h.FillScreen(33, 7, 0x4E);
    h.ui.keyState = KeyState::Back;
    // An extended key closes the box, and the z behind it must survive: a dialog that read once
    // too often would take it.
    h.terminal.PressExtended(scan::F2);
    h.terminal.Type("z");
    h.terminal.SetBeforeKeyHook([this] {
      // Keeps the view of the first key read only, should the hook run again.
      if (!rows.empty()) return;
      for (int row = 18; row <= 22; ++row) rows.push_back(ScreenRow(h.ui.console, row, from, to));
      beepsBeforeKey = h.terminal.BeepCount();
    });
  }
  // The snapshot passed in has to be taken after the constructor, which fills the screen, and
  // before the dialog opens.
  void ExpectAllAsBefore(const test::ConsoleSnapshot& before) {
    EXPECT_EQ(h.Snapshot(), before);
    EXPECT_TRUE(h.ui.windows.Empty());
    EXPECT_EQ(h.ui.keyState, KeyState::Back);
    EXPECT_EQ(h.terminal.PendingKeys(), 1u) << "both codes of F2 consumed, z left";
  }
};

TEST(ShowNotice, BoxAtItsCellsThenEverythingAsBefore) {
  Notice n(20, 60);
  const test::ConsoleSnapshot before = n.h.Snapshot();
  ShowNotice(n.h.ui, "Es muß eine Datei eingegeben werden"_cp);
  EXPECT_EQ(n.rows, (std::vector<std::string>{
                        "╔════════════════HINWEIS════════════════╗",
                        "║                                       ║",
                        "║ Es muß eine Datei eingegeben werden   ║",
                        "║                                       ║",
                        "╚═══════════════════════════════════════╝",
                    }));
  EXPECT_EQ(n.beepsBeforeKey, 1);
  n.ExpectAllAsBefore(before);
}

TEST(ShowNotice, NoticeColours) {
  Notice n(20, 60);
  std::vector<int> attributes;
  // Takes the place of the hook set by Notice, because colours have to be read while the box is
  // open. Cell (37, 18) is the H of the title: the corner at column 20 and 16 frame cells come
  // before it.
  n.h.terminal.SetBeforeKeyHook([&] {
    for (const auto& [column, row] : {std::pair{22, 20}, {59, 21}, {20, 18}, {60, 22}, {37, 18}}) {
      attributes.push_back(AttributeAt(n.h.ui.console, column, row));
    }
  });
  ShowNotice(n.h.ui, "Text");
  EXPECT_EQ(attributes, (std::vector<int>{0x0F, 0x0F, 0x07, 0x07, 0x7F}));
}

TEST(ShowNotice, LongTextIsCutAndScrollsOnlyInsideTheBox) {
  Notice n(20, 60);
  const test::ConsoleSnapshot before = n.h.Snapshot();
  std::string text;
  // The alphabet repeats after 26 letters, so text shifted by a cell or a row does not match by
  // chance.
  for (int i = 0; i < 120; ++i) text += static_cast<char>('A' + i % 26);
  ShowNotice(n.h.ui, text);
  // 80 characters from column 22 fill 38 + 39 cells and scroll once.
  EXPECT_EQ(n.rows[2], "║" + text.substr(38, 39) + "║");
  // The inside has rows 19 to 21 and the text starts on row 20. The third line finds no row below
  // 21, so the scroll lifts the first 38 characters to row 19, the next 39 to row 20 and leaves
  // the last 3 on row 21.
  EXPECT_EQ(n.rows[3], "║" + text.substr(77, 3) + std::string(36, ' ') + "║");
  EXPECT_EQ(n.rows[0], "╔════════════════HINWEIS════════════════╗");
  n.ExpectAllAsBefore(before);
}

TEST(ShowOnlyInputAllowed, LineFromColumn25ThenEverythingAsBefore) {
  struct Case {
    const char* first;
    const char* second;
    const char* line;
  };
  const Case cases[] = {{"V", "E", "║ Nur Eingabe V oder E erlaubt.   ║"},
                        {"A", "D", "║ Nur Eingabe A oder D erlaubt.   ║"}};
  for (const Case& k : cases) {
    // The box spans columns 23 to 57: frame, one blank, then 29 characters from column 25 to 53,
    // three blanks and the frame.
    Notice n(23, 57);
    const test::ConsoleSnapshot before = n.h.Snapshot();
    ShowOnlyInputAllowed(n.h.ui, k.first, k.second);
    EXPECT_EQ(n.rows[0], "╔═════════════HINWEIS═════════════╗");
    EXPECT_EQ(n.rows[2], k.line);
    EXPECT_EQ(n.beepsBeforeKey, 1);
    n.ExpectAllAsBefore(before);
  }
}

TEST(ShowInfoBox, LayoutAndColoursAndTheBoxStaysOpen) {
  test::Harness h;
  h.FillScreen();
  const test::ConsoleSnapshot before = h.Snapshot();
  ShowInfoBox(h.ui);
  const Console& c = h.ui.console;
  EXPECT_EQ(ScreenRow(c, 5, 33, 46), "═DOMAVEX 2.01═");
  EXPECT_EQ(AttributeAt(c, 34, 5), 0x7F);
  EXPECT_EQ(AttributeAt(c, 5, 5), 0x17);
  const std::string blank(69, ' ');
  const int makerRows[] = {7, 8, 9, 11, 13, 14};
  for (size_t i = 0; i < 6; ++i) {
    // Measured before the conversion to UTF-8, where a byte is still a cell: 67 cells and a blank
    // on either side fill the 69 columns from 6 to 74.
    ASSERT_EQ(MakerLines()[i].size(), 67u);
    EXPECT_EQ(ScreenRow(c, makerRows[i], 6, 74), " " + Cp437ToUtf8(MakerLines()[i]) + " ");
  }
  for (const int row : {6, 10, 12, 15, 16}) EXPECT_EQ(ScreenRow(c, row, 6, 74), blank) << row;
  EXPECT_EQ(ScreenRow(c, 17, 6, 74),
            "              WEITER MIT BELIEBIGER TASTE" + std::string(28, ' '));
  EXPECT_EQ(test::AttributeRow(c, 17, 6, 8), "1F 1F 1F");
  EXPECT_EQ(h.ui.windows.Depth(), 1);
  // ShowInfoBox returns with its window still on the stack, so the caller has to close it to get
  // the covered screen back.
  CloseWindow(h.ui);
  EXPECT_EQ(h.Snapshot(), before);
}

TEST(WriteMakerLines, RowsOfTheCurrentWindowInItsAttribute) {
  test::Harness h;
  // Colours 14 on 1 give the attribute 0x1E expected below.
  OpenWindow(h.ui, 2, 3, 78, 14, 14, 1, "");  // inside from column 3, row 4
  WriteMakerLines(h.ui);
  // The same spacing as in the info box, three rows higher: the lines follow the current window
  // and not fixed screen rows.
  const int rows[] = {4, 5, 6, 8, 10, 11};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(ScreenRow(h.ui.console, rows[i], 3, 71), " " + Cp437ToUtf8(MakerLines()[i]) + " ");
    EXPECT_EQ(AttributeAt(h.ui.console, 4, rows[i]), 0x1E);
  }
  for (const int row : {7, 9, 12, 13}) {
    EXPECT_EQ(ScreenRow(h.ui.console, row, 3, 77), std::string(75, ' ')) << row;
  }
}

}  // namespace
}  // namespace domavex
