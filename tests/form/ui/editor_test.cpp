/*
 * Runs the field editor on scripted keys and checks the text, the key state, the cursor's path,
 * the cells, the colours and the beeps. Field's constructor opens a full-screen window, queues the
 * keys and sets a hook that records cursor and cells at every key read. Only then does a test call
 * Edit, or EditField itself when it passes a completion, and compare the recordings with what it
 * expects. Nothing is pressed while the editor runs, so each script must hold a key that ends the
 * edit. The last tests check NormaliseInput and the key state predicates, which need no screen.
 */
#include "form/ui/editor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "form/ui/windows.h"
#include "support/screen.h"
#include "support/ui_harness.h"

namespace domavex {
namespace {

using test::AttributeRow;
using test::ScreenRow;

using test::Ch;
using test::Ext;
// The first number is the character code, the second the scan code, which stays 0 for a key that
// has a character.
constexpr PcKey kEnter = {13, 0}, kBackspace = {8, 0}, kEsc = {27, 0};

// A count of 0 or less gives an empty string.
std::string Repeat(const std::string& part, int count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += part;
  return all;
}

// A field at column 5, row 3 of the main screen's inside: its first cell
// is screen column 7 of row 5.
constexpr int kFieldColumn = 5, kFieldRow = 3;
// The frame takes screen column 1 and row 1, so the inside starts at screen cell 2, 2: column 2 +
// 5 = 7 and row 2 + 3 = 5.
constexpr int kFirstScreenColumn = 7, kScreenRow = 5;

// The hook keeps a pointer to this object, so a Field has to stay where it was constructed; a copy
// would leave the hook recording into the old one.
struct Field {
  test::Harness h;
  std::vector<int> positions;      // pos at every key read, counted from 1
  std::vector<std::string> shown;  // the field's cells at every key read
  int width;

  // Foreground 0 and background 3 make the inside 0x30, black on cyan, which the colour checks
  // expect in the cells beside the field.
  Field(int fieldWidth, const std::vector<PcKey>& keys) : width(fieldWidth) {
    OpenWindow(h.ui, 1, 1, 80, 25, 0, 3, "");
    for (const PcKey& key : keys) h.terminal.Press(key);
    h.terminal.SetBeforeKeyHook([this] {
      // A cursor that wrapped into another row fails here even if its column happens to look
      // right.
      EXPECT_EQ(h.ui.console.CursorRow(), kScreenRow);
      // Screen column 7 is position 1; behind the text AB the cursor is in column 9, which is
      // position 3.
      positions.push_back(h.ui.console.CursorColumn() - kFirstScreenColumn + 1);
      shown.push_back(Cells());
    });
  }
  // A field of 5 cells covers columns 7 to 11, hence the - 1.
  std::string Cells() const {
    return ScreenRow(h.ui.console, kScreenRow, kFirstScreenColumn, kFirstScreenColumn + width - 1);
  }
  std::string Attributes() const {
    return AttributeRow(h.ui.console, kScreenRow, kFirstScreenColumn,
                        kFirstScreenColumn + width - 1);
  }
  // Text is changed in place, and the reason the edit ended is left in h.ui.keyState.
  void Edit(Text& text) { EditField(h.ui, kFieldColumn, kFieldRow, width, text); }
};

// Typing overwrites: A typed over XYZ gives AYZ. A character typed into the last cell ends the
// edit by itself, so the row with two cells reads a and 3, accepts a3 and leaves the x unread.
// Trailing blanks are cut whichever key ends the edit: AB with two blanks comes back as AB even
// after ESC.
TEST(EditField, KeyTable) {
  struct Case {
    const char* name;
    // May be longer than the field. Ins on ABCDE in 3 cells pushes out C, the character of the
    // last cell, and keeps D and E beyond the edge, so a blank and ABDE remain.
    Text text;
    int width;
    std::vector<PcKey> keys;
    Text result;
    KeyState state;
    // One entry for each key read, the ending key included.
    std::vector<int> positions;
    int beeps = 0;
    // Above 0 where a filled last cell ended the edit before the script was used up.
    size_t keysLeft = 0;
  };
  // clang-format off
  const Case cases[] = {
      {"Enter accepts", "", 5, {kEnter}, "", KeyState::Accept, {1}},
      {"characters append", "", 70, {Ch('a'), Ch('b'), kEnter}, "ab", KeyState::Accept, {1, 2, 3}},
      {"characters overwrite", "XYZ", 5, {Ch('A'), kEnter}, "AYZ", KeyState::Accept, {1, 2}},
      {"one cell ends on its character", "", 1, {Ch('v'), Ch('x')}, "v", KeyState::Accept, {1},
       0, 1},
      {"one cell overwrites", "E", 1, {Ch('V')}, "V", KeyState::Accept, {1}},
      {"two cells end on the second", "", 2, {Ch('a'), Ch('3'), Ch('x')}, "a3", KeyState::Accept,
       {1, 2}, 0, 1},
      {"Backspace at the first cell beeps", "AB", 5, {kBackspace, kEnter}, "AB", KeyState::Accept,
       {1, 1}, 1},
      {"Backspace deletes before the cursor", "ABC", 5, {Ext(scan::Right), kBackspace, kEnter},
       "BC", KeyState::Accept, {1, 2, 1}},
      {"Left at the first cell beeps", "AB", 5, {Ext(scan::Left), kEnter}, "AB", KeyState::Accept,
       {1, 1}, 1},
      {"Left moves back",
       "AB",
       5,
       {Ext(scan::Right), Ext(scan::Right), Ext(scan::Left), Ch('Z'), kEnter},
       "AZ",
       KeyState::Accept,
       {1, 2, 3, 2, 3}},
      {"Right stops behind the text",
       "AB",
       5,
       {Ext(scan::Right), Ext(scan::Right), Ext(scan::Right), Ch('C'), kEnter},
       "ABC",
       KeyState::Accept,
       {1, 2, 3, 3, 4},
       1},
      {"Right stops at the last cell",
       "ABC",
       3,
       {Ext(scan::Right), Ext(scan::Right), Ext(scan::Right), Ch('Z')},
       "ABZ",
       KeyState::Accept,
       {1, 2, 3, 3},
       1},
      {"Ins in a full field drops the last character", "ABC", 3, {Ext(scan::Ins), kEnter}, " AB",
       KeyState::Accept, {1, 1}},
      {"Ins inserts a blank at the cursor", "ABC", 5, {Ext(scan::Right), Ext(scan::Ins), kEnter},
       "A BC", KeyState::Accept, {1, 2, 2}},
      {"Ins loses the character of the last cell", "ABCDE", 3, {Ext(scan::Ins), kEnter}, " ABDE",
       KeyState::Accept, {1, 1}},
      {"Del deletes at the cursor", "ABC", 5, {Ext(scan::Del), kEnter}, "BC", KeyState::Accept,
       {1, 1}},
      {"Del behind the text does nothing",
       "AB",
       5,
       {Ext(scan::Right), Ext(scan::Right), Ext(scan::Del), kEnter},
       "AB",
       KeyState::Accept,
       {1, 2, 3, 3}},
      {"Up goes back", "AB  ", 5, {Ext(scan::Up)}, "AB", KeyState::Back, {1}},
      {"Down goes on", "AB  ", 5, {Ext(scan::Down)}, "AB", KeyState::Next, {1}},
      {"ESC ends", "AB  ", 5, {kEsc}, "AB", KeyState::Escape, {1}},
      {"F1 asks for help", "AB  ", 5, {Ext(scan::F1)}, "AB", KeyState::Help, {1}},
      {"F2 asks for information", "AB  ", 5, {Ext(scan::F2)}, "AB", KeyState::Info, {1}},
      {"F3 ends", "AB  ", 5, {Ext(scan::F3)}, "AB", KeyState::EndKey, {1}},
      {"F4 lists the codes", "AB  ", 5, {Ext(scan::F4)}, "AB", KeyState::ListCodes, {1}},
      {"F5 selects a printer", "AB  ", 5, {Ext(scan::F5)}, "AB", KeyState::PrinterSelect, {1}},
      {"typed blanks are removed", "", 5, {Ch('A'), Ch(' '), Ch(' '), kEnter}, "A",
       KeyState::Accept, {1, 2, 3, 4}},
      {"scan code 27 acts as ESC", "A", 5, {Ext(27)}, "A", KeyState::Escape, {1}},
      {"scan code 8 acts as Backspace", "AB", 5, {Ext(scan::Right), Ext(8), kEnter}, "B",
       KeyState::Accept, {1, 2, 1}},
      {"scan code 13 acts as Enter", "A", 5, {Ext(13)}, "A", KeyState::Accept, {1}},
      {"code page 437 characters are typed", "", 5, {Ch('\x84'), Ch('\xff'), kEnter}, "\x84\xff",
       KeyState::Accept, {1, 2, 3}},
      {"other keys are ignored without a beep",
       "",
       5,
       {Ext(scan::Home), Ext(scan::End), Ext(scan::PgUp), Ext(scan::PgDn), Ext(scan::F6),
        Ext(scan::F7), Ext(scan::F8), Ext(scan::F9), Ext(scan::F10), Ch('\t'), Ch('\x01'),
        Ch('\x1a'), Ch('Q'), kEnter},
       "Q",
       KeyState::Accept,
       {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A new field for each row, so that no beeps, recordings or unread keys carry over from the
    // row before.
    Field f(k.width, k.keys);
    // A state the edit must overwrite.
    f.h.ui.keyState = k.state == KeyState::Info ? KeyState::Accept : KeyState::Info;
    Text text = k.text;
    f.Edit(text);
    EXPECT_EQ(text, k.result);
    EXPECT_EQ(f.h.ui.keyState, k.state);
    // Comparing the whole vectors also checks how many keys were read, so a key skipped or read
    // twice shows up.
    EXPECT_EQ(f.positions, k.positions);
    EXPECT_EQ(f.h.terminal.BeepCount(), k.beeps);
    EXPECT_EQ(f.h.terminal.PendingKeys(), k.keysLeft);
  }
}

// The field covers columns 7 to 76. The attribute row is therefore one frame cell, 5 cells before
// the field, 70 in it, 3 behind it and one more frame cell, 80 in all.
TEST(EditField, EmptyFieldShowsFullStopsAndTypedTextInBlackOnGrey) {
  Field f(70, {Ch('a'), Ch('b'), kEnter});
  Text text;
  f.Edit(text);
  ASSERT_EQ(f.shown.size(), 3u);
  // Recorded before the first key was read, so the full stops have to be drawn before the editor
  // waits.
  EXPECT_EQ(f.shown[0], std::string(70, '.'));
  EXPECT_EQ(f.shown[2], "ab" + std::string(68, '.'));
  EXPECT_EQ(f.Cells(), "ab" + std::string(68, '.'));
  // The finished field is white on cyan; the rest of the row is as it was.
  EXPECT_EQ(AttributeRow(f.h.ui.console, kScreenRow, 1, 80),
            "37 " + Repeat("30 ", 5) + Repeat("3F ", 70) + "30 30 30 37");
}

// The x overwrites A, Backspace deletes it, and the y overwrites B, so ESC finds y and two blanks
// and the blanks are cut. ESC keeps the edited text and does not bring back the old one.
TEST(EditField, ColoursWhileEditingAndAfter) {
  Field f(4, {Ch('x'), kBackspace, Ch('y'), kEsc});
  std::vector<std::string> attributes;
  f.h.terminal.SetBeforeKeyHook([&] { attributes.push_back(f.Attributes()); });
  Text text = "AB  ";
  f.Edit(text);
  EXPECT_EQ(attributes.front(), "70 70 70 70");
  EXPECT_EQ(attributes.back(), "70 70 70 70");
  EXPECT_EQ(text, "y");
  EXPECT_EQ(f.Cells(), "y...");  // full stops where the blanks were removed
  EXPECT_EQ(f.Attributes(), "3F 3F 3F 3F");
  // The closing colour stays the current attribute, so whatever is written next without setting a
  // colour is white on cyan too.
  EXPECT_EQ(f.h.ui.console.textAttribute, 0x3F);
}

// Each entry of shown is the field before a key, so the effect of a key is seen one entry later:
// the b first appears in the third. The blank put in by Ins is part of the text and shows as a
// blank, while the cells behind the text show full stops.
TEST(EditField, RedrawsAfterBackspaceInsAndDel) {
  Field f(5, {Ch('a'), Ch('b'), kBackspace, Ext(scan::Left), Ext(scan::Ins), Ext(scan::Del),
              Ext(scan::Del), kEnter});
  Text text;
  f.Edit(text);
  EXPECT_EQ(f.shown, (std::vector<std::string>{".....", "a....", "ab...", "a....", "a....", " a...",
                                               "a....", "....."}));
  EXPECT_EQ(text, "");
}

TEST(EditField, TextLongerThanTheFieldShowsItsFirstCells) {
  Field f(3, {kEnter});
  // Window column 5 + 3 = 8 is the first cell behind the field. The mark would be lost if the
  // editor drew more than 3 characters.
  WriteAt(f.h.ui, kFieldColumn + 3, kFieldRow, "#");
  Text text = "ABCDEFG";
  f.Edit(text);
  EXPECT_EQ(f.shown[0], "ABC");
  EXPECT_EQ(ScreenRow(f.h.ui.console, kScreenRow, kFirstScreenColumn, kFirstScreenColumn + 3),
            "ABC#");
  // Only the display is cut; the characters beyond the field survive the edit.
  EXPECT_EQ(text, "ABCDEFG");
}

// The completion gets the text without its trailing blanks, and is asked only if something is
// left. Without an answer, or with one that is too long, neither text nor cursor changes. After an
// accepted answer the cursor goes to its length plus 1, but not past the last cell: in 5 cells
// abcd gives 5, and abcde gives 5 as well.
TEST(EditField, TabAsksTheCompletionAndTakesWhatItGives) {
  constexpr PcKey kTab = {9, 0};
  struct Case {
    const char* name;
    Text text;
    std::optional<Text> answer;
    std::vector<Text> asked;  // what the completion was handed
    Text result;
    std::vector<int> positions;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"the answer is taken, the cursor after it",
       "ab  ",
       "abcd",
       {"ab"},
       "abcd",
       {1, 5},
       {"ab  .", "abcd."}},
      {"no answer changes nothing", "ab", std::nullopt, {"ab"}, "ab", {1, 1}, {"ab...", "ab..."}},
      {"a blank field is not offered", "  ", "xyz", {}, "", {1, 1}, {"  ...", "  ..."}},
      {"an empty field is not offered", "", "xyz", {}, "", {1, 1}, {".....", "....."}},
      {"an answer longer than the field is refused",
       "ab",
       "abcdef",
       {"ab"},
       "ab",
       {1, 1},
       {"ab...", "ab..."}},
      {"an answer that fills the field leaves the cursor on its last cell",
       "ab",
       "abcde",
       {"ab"},
       "abcde",
       {1, 5},
       {"ab...", "abcde"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Tab does not end the edit, not even when the answer fills the field, so an Enter has to
    // follow.
    Field f(5, {kTab, kEnter});
    std::vector<Text> asked;
    const Completion complete = [&](const Text& typed, int width) {
      EXPECT_EQ(width, 5);
      asked.push_back(typed);
      return k.answer;
    };
    Text text = k.text;
    // Called directly because Field::Edit passes no completion.
    EditField(f.h.ui, kFieldColumn, kFieldRow, f.width, text, complete);
    EXPECT_EQ(asked, k.asked);
    EXPECT_EQ(text, k.result);
    EXPECT_EQ(f.positions, k.positions);
    EXPECT_EQ(f.shown, k.shown);
    EXPECT_EQ(f.h.terminal.BeepCount(), 0);
    EXPECT_EQ(f.h.ui.keyState, KeyState::Accept);
  }
}

// A paste is typed into the field and never ends it: the Enter after it
// is the first key that can.
TEST(EditField, APasteStaysInItsFieldAndDropsWhatItCannotTakeWithOneBeep) {
  struct Case {
    const char* name;
    Text text;
    int width;
    Text pasted;
    Text result;
    std::vector<int> positions;  // before the paste and before the Enter
    int beeps;
  };
  // A whole paste counts as one key read, hence two positions in each row. It overwrites like
  // typing, but filling the last cell does not end the edit: abcdefgh in 5 cells keeps abcde and
  // leaves the cursor on 5. However many characters are dropped, one beep sounds, as for the three
  // line end characters and the tab in one row. The length 3 given for the string with the zero
  // character keeps it from ending there.
  const Case cases[] = {
      {"a paste that fits", "", 10, "abc", "abc", {1, 4}, 0},
      {"over the text, as typing", "XYZW", 10, "ab", "abZW", {1, 3}, 0},
      {"what does not fit goes", "", 5, "abcdefgh", "abcde", {1, 5}, 1},
      {"one cell takes one character and stays", "", 1, "VE", "V", {1, 1}, 1},
      {"every line end goes, with one beep", "", 10, "a\r\nb\nc\t", "abc", {1, 4}, 1},
      {"a character the code page lacks goes", "", 10, std::string("a\0b", 3), "ab", {1, 3}, 1},
      {"Umlauts are text", "", 10, Text("Größe"_cp), Text("Größe"_cp), {1, 6}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Keys given to the constructor would be queued ahead of the paste, so the Enter is pressed
    // separately.
    Field f(k.width, {});
    f.h.terminal.Paste(k.pasted);
    f.h.terminal.Press(kEnter);
    Text text = k.text;
    f.Edit(text);
    EXPECT_EQ(text, k.result);
    EXPECT_EQ(f.positions, k.positions);
    EXPECT_EQ(f.h.terminal.BeepCount(), k.beeps);
    EXPECT_EQ(f.h.ui.keyState, KeyState::Accept);
    // Shows that the Enter was read and that the edit did not end on the paste.
    EXPECT_EQ(f.h.terminal.PendingKeys(), 0u);
  }
}

// Trailing blanks are cut first, then blanks are put in front up to the minimum: three blanks with
// minimum 2 become empty and then two blanks. The backtick and the opening brace are the direct
// neighbours of a and z, so they mark the edges of the range that changes.
TEST(NormaliseInput, UpperCasesTrimsAndPads) {
  struct Case {
    Text text;
    int minimum;
    Text expected;
  };
  const Case cases[] = {
      {"a3 ", 2, "A3"},
      {"3", 2, " 3"},
      {"", 1, " "},
      {Text("ä"_cp), 1, Text("ä"_cp)},
      {Text("öüß az"_cp), 0, Text("öüß AZ"_cp)},
      {"`az{", 0, "`AZ{"},  // only a to z change
      {"  x  ", 0, "  X"},  // leading blanks stay
      {"   ", 0, ""},
      {"   ", 2, "  "},
      {"A", 80, std::string(79, ' ') + "A"},
      {"A", -5, "A"},
  };
  for (const Case& k : cases) {
    Text text = k.text;
    NormaliseInput(text, k.minimum);
    EXPECT_EQ(text, k.expected) << "'" << k.text << "' minimum " << k.minimum;
  }
}

// The predicates do not exclude one another: Escape and EndKey count as plain keys and as requests
// to end, and Back is plain too. Help, ListCodes and Info are the rows that are not plain.
TEST(KeyStatePredicates, ReadOnlyTheKeyState) {
  struct Case {
    KeyState state;
    bool help, plain, back, end;
  };
  const Case cases[] = {
      {KeyState::Accept, false, true, false, false},
      {KeyState::Next, false, true, false, false},
      {KeyState::Back, false, true, true, false},
      {KeyState::Escape, false, true, false, true},
      {KeyState::Help, true, false, false, false},
      {KeyState::ListCodes, false, false, false, false},
      {KeyState::PrinterSelect, false, true, false, false},
      {KeyState::Info, false, false, false, false},
      {KeyState::EndKey, false, true, false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.state));
    EXPECT_EQ(IsHelpRequest(k.state), k.help);
    EXPECT_EQ(IsPlainKey(k.state), k.plain);
    EXPECT_EQ(IsBackRequest(k.state), k.back);
    EXPECT_EQ(IsEndRequest(k.state), k.end);
  }
}

}  // namespace
}  // namespace domavex
