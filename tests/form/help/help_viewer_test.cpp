#include "form/help/help_viewer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help_fixture.h"
#include "support/screen.h"

namespace domavex {
namespace {

const std::string kAbort =
    Cp437ToUtf8("Suche abgebrochen, möglicherweise fehlt Hilfedatei oder ist fehlerhaft"_cp);
constexpr PcKey kEsc{27, 0};

std::string Repeat(const char* utf8, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += utf8;
  return out;
}

// The top row of an active window of that width with the title centred.
std::string TopFrame(int width, const std::string& title) {
  const int length = static_cast<int>(Utf8ToCp437(title).size());
  const int left = (width - length) / 2;
  return "╔" + Repeat("═", left - 1) + title + Repeat("═", width - left - length - 1) + "╗";
}

std::string TextRow(const std::string& text, int width) {
  return "║" + text + std::string(static_cast<size_t>(width - 2) - text.size(), ' ') + "║";
}

std::string Cut(const ScreenCells& cells, int row, int from, int to) {
  std::string out;
  for (int column = from; column <= to; ++column) {
    AppendUtf8(out,
               kCp437ToUnicode[cells[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)]
                                   .character]);
  }
  return out;
}

std::vector<int> Hertz(const ScriptedTerminal& terminal) {
  std::vector<int> out;
  for (const auto& tone : terminal.Tones()) out.push_back(tone.hertz);
  return out;
}

// What the user saw when the viewer waited for each key.
struct Snapshot {
  ScreenCells cells;
  int depth;
  int page;
  int pagesOnTop;
};

struct ViewerTest : test::HelpTest {
  std::vector<Snapshot> shots;

  void SetUp() override {
    terminal.SetBeforeKeyHook([this] {
      shots.push_back({ui.console.Cells(), ui.windows.Depth(), help.page, help.pagesOnTop});
    });
    terminal.SetPollLimit(100000);
  }
  // A key for the viewer's wait, never seen by the polls of a lookup.
  void Key(PcKey key) { terminal.PressAfterPolls(key, 1000000); }
  void Keys(std::initializer_list<PcKey> keys) {
    for (const PcKey& key : keys) Key(key);
  }
  // A screen to come back to: every row marked, the cursor somewhere.
  void FillScreen() {
    for (int row = 1; row < kScreenRows; ++row) {
      ui.console.PlaceCursor(1, row);
      ui.console.WriteText(std::string(kScreenColumns, static_cast<char>('a' + row - 1)));
    }
    ui.console.PlaceCursor(9, 7);
  }
  void Help(int field) { ShowFieldHelp(ui, help, field); }
  void Info() { ShowProgramInfo(ui, help); }
  void ExpectEndState() {
    EXPECT_TRUE(ui.windows.Empty());
    EXPECT_EQ(ui.keyState, KeyState::Accept);
    EXPECT_EQ(ui.console.textAttribute, 0x1F);
  }
};

constexpr PcKey kPgDn{0, scan::PgDn};
constexpr PcKey kPgUp{0, scan::PgUp};

TEST_F(ViewerTest, PagesForwardAndBackOverThreeHelpPages) {
  OpenLines(test::ThreeHelpPagesAndInfo());
  FillScreen();
  const ScreenCells before = ui.console.Cells();
  Keys({kPgDn, kPgDn, kPgDn, kPgUp, kEsc});
  ui.keyState = KeyState::Help;
  Help(3);

  ASSERT_EQ(shots.size(), 5u);
  const ScreenCells& first = shots[0].cells;
  EXPECT_EQ(shots[0].depth, 1);
  EXPECT_EQ(Cut(first, 4, 16, 68), TopFrame(53, " Ende=ESC - Vor=PgDn  1/3"));
  EXPECT_EQ(Cut(first, 5, 16, 68), TextRow("Eins A", 53));
  EXPECT_EQ(Cut(first, 8, 16, 68), TextRow("Eins D", 53));
  EXPECT_EQ(Cut(first, 14, 16, 68), TextRow("", 53));
  EXPECT_EQ(Cut(first, 15, 16, 68), "╚" + Repeat("═", 51) + "╝");
  EXPECT_EQ(Cut(first, 4, 15, 15), "d");
  EXPECT_EQ(Cut(first, 16, 16, 68), std::string(53, 'p'));
  const auto attribute = [&](int column, int row) {
    return first[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)].attribute;
  };
  EXPECT_EQ(attribute(16, 4), 0x27);  // frame
  EXPECT_EQ(attribute(30, 4), 0x7F);  // title
  EXPECT_EQ(attribute(17, 5), 0x2E);  // text: yellow on green
  EXPECT_EQ(attribute(40, 5), 0x2F);  // the cleared area

  EXPECT_EQ(shots[1].depth, 2);
  EXPECT_EQ(Cut(shots[1].cells, 4, 16, 68), TopFrame(53, " Ende=ESC/Vor=PgDn/Zurück=PgUp 2/3"));
  EXPECT_EQ(Cut(shots[1].cells, 7, 16, 68), TextRow("Zwei C", 53));
  EXPECT_EQ(shots[2].depth, 3);
  EXPECT_EQ(Cut(shots[2].cells, 4, 16, 68), TopFrame(53, " Ende=ESC - Zurück=PgUp  3/3"));
  EXPECT_EQ(Cut(shots[2].cells, 5, 16, 68), TextRow("Drei A", 53));
  // The third PgDn only beeps; PgUp shows page 2 exactly as it was.
  EXPECT_EQ(shots[3].cells, shots[2].cells);
  EXPECT_EQ(shots[4].cells, shots[1].cells);
  EXPECT_EQ(shots[4].depth, 2);
  EXPECT_EQ(shots[4].page, 2);
  EXPECT_EQ(terminal.BeepCount(), 1);
  EXPECT_EQ(help.marker, MiddlePage);

  // ESC closes all three at once and gives back screen and cursor.
  ExpectEndState();
  EXPECT_EQ(ui.console.Cells(), before);
  EXPECT_EQ(ui.console.CursorColumn(), 9);
  EXPECT_EQ(ui.console.CursorRow(), 7);
  EXPECT_EQ(terminal.Tones().size(), 1u);
}

TEST_F(ViewerTest, ControlKeysPageAndOtherKeysBeep) {
  OpenLines(test::ThreeHelpPagesAndInfo());
  Keys({kPgUp, {'x', 0}, {0, scan::F5}, {15, 0}, {15, 0}, {3, 0}, {0, 0x1B}});
  Help(3);
  std::vector<int> depths;
  for (const Snapshot& s : shots) depths.push_back(s.depth);
  EXPECT_EQ(depths, (std::vector<int>{1, 1, 1, 1, 2, 3, 2}));
  EXPECT_EQ(terminal.BeepCount(), 3);
  ExpectEndState();
}

TEST_F(ViewerTest, TheInformationWindowHasOneSinglePage) {
  OpenLines(test::ThreeHelpPagesAndInfo());
  Keys({kPgDn, kPgUp, kEsc});
  Info();
  ASSERT_EQ(shots.size(), 3u);
  const ScreenCells& cells = shots[0].cells;
  EXPECT_EQ(Cut(cells, 5, 7, 74), TopFrame(68, " Ende=ESC  1/1"));
  EXPECT_EQ(Cut(cells, 6, 7, 74), TextRow("Info 1", 68));
  EXPECT_EQ(Cut(cells, 13, 7, 74), TextRow("Info 8", 68));
  EXPECT_EQ(Cut(cells, 22, 7, 74), TextRow("", 68));
  EXPECT_EQ(Cut(cells, 23, 7, 74), "╚" + Repeat("═", 66) + "╝");
  EXPECT_EQ(Cut(cells, 12, 6, 6) + Cut(cells, 12, 75, 75), "  ");
  EXPECT_EQ(shots[2].cells, shots[0].cells);
  EXPECT_EQ(terminal.BeepCount(), 2);
  ExpectEndState();
}

TEST(ReadPagingKey, MapsScanCodesAndPassesOrdinaryCodes) {
  struct Case {
    PcKey key;
    uint8_t code;
  } cases[] = {{{0, scan::PgDn}, 15}, {{0, scan::PgUp}, 3}, {{0, 0x1B}, 27}, {{0, scan::F1}, 0},
               {{27, 0}, 27},         {{15, 0}, 15},        {{3, 0}, 3},     {{'a', 0}, 'a'}};
  for (const Case& c : cases) {
    ScriptedTerminal terminal;
    Ui ui{terminal};
    terminal.Press(c.key);
    EXPECT_EQ(ReadPagingKey(ui), c.code) << int{c.key.code} << " " << int{c.key.scan};
    EXPECT_FALSE(ui.console.IsKeyWaiting());
  }
}

TEST(PagingLegend, OneLegendPerMarkerAndTheShortestForAnyOther) {
  struct Case {
    int16_t marker;
    std::string legend;
  } cases[] = {{SinglePage, "Ende=ESC "},
               {FirstPage, "Ende=ESC - Vor=PgDn "},
               {MiddlePage, Text("Ende=ESC/Vor=PgDn/Zurück=PgUp"_cp)},
               {LastPage, Text("Ende=ESC - Zurück=PgUp "_cp)},
               {NoMarker, "Ende=ESC "},
               {SearchAborted, "Ende=ESC "},
               {-3, "Ende=ESC "}};
  for (const Case& c : cases) EXPECT_EQ(PagingLegend(c.marker), c.legend) << c.marker;
}

// The tones close only a search that ran long enough for its message.
TEST_F(ViewerTest, AbortedFirstLookupOpensNoWindow) {
  std::vector<int> longTones = {220, 220, 220};
  for (int n = 1; n <= 10; ++n) longTones.push_back(88 * n);
  longTones.push_back(220);
  struct Case {
    int field;
    int polls;
    std::vector<int> tones;
    bool message;
  } cases[] = {{3, 0, {220}, false}, {4, 130, longTones, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    OpenLines(test::ThreeHelpPagesAndInfo());
    terminal.ClearTones();
    terminal.PressAfterPolls({'x', 0}, c.polls);
    ui.keyState = KeyState::Help;
    Help(c.field);
    EXPECT_EQ(Hertz(terminal), c.tones);
    EXPECT_EQ(test::ScreenRow(ui.console, 24).find(kAbort) != std::string::npos, c.message);
    EXPECT_FALSE(help.searchTooLong);
    EXPECT_EQ(terminal.PendingKeys(), 0u);
    EXPECT_EQ(ui.console.Cells()[3][15].character, ' ');  // no window
    ExpectEndState();
  }
  // Each of the ten tones sounds 10 ms, with 250 ms of silence after it.
  const auto& tones = terminal.Tones();
  for (size_t i = 3; i < 13; ++i) {
    EXPECT_EQ(tones[i].stopMs - tones[i].startMs, 10u);
    EXPECT_EQ(tones[i + 1].startMs - tones[i].stopMs, 250u);
  }
}

// F1 on the form's pop-up pages comes while their window is current; the
// message still goes to the status line of the screen.
TEST_F(ViewerTest, MissingHelpFileOpensNothingAndSaysSo) {
  FillScreen();
  terminal.SetPollLimit(10);
  for (bool fromPopUp : {false, true}) {
    SCOPED_TRACE(fromPopUp);
    if (fromPopUp) OpenWindow(ui, 10, 5, 70, 12, 15, 1, "Seite");
    const std::string above = test::ScreenText(ui.console).substr(0, 23 * 81);
    const WindowState caller = ui.console.SaveWindowState();
    terminal.ClearTones();
    ui.keyState = KeyState::Help;
    fromPopUp ? Help(4) : Info();
    EXPECT_EQ(Hertz(terminal), std::vector<int>{220});
    EXPECT_NE(test::ScreenRow(ui.console, 24).find(kAbort), std::string::npos);
    EXPECT_EQ(test::ScreenText(ui.console).substr(0, 23 * 81), above);
    EXPECT_EQ(ui.windows.Depth(), fromPopUp ? 1 : 0);
    EXPECT_EQ(ui.console.WindowLeft(), caller.x1);
    EXPECT_EQ(ui.console.CursorRow(), caller.cursorRow);
    EXPECT_EQ(ui.keyState, KeyState::Accept);
  }
  EXPECT_TRUE(shots.empty());
}

// Page 2 of 2 is missing: the PgDn lookup runs long until a key breaks it
// off, and the viewer stays on page 1.
TEST_F(ViewerTest, BrokenOffPgDnStaysOnThePageShown) {
  OpenLines({"## 1 1 1##1* 2", "Seite eins", "##"});
  Key(kPgDn);
  terminal.PressAfterPolls({'x', 0}, 15);  // past the sixth return to the start
  Key(kEsc);
  Help(1);
  ASSERT_EQ(shots.size(), 3u);  // PgDn, the breaking key, ESC
  const Snapshot& after = shots[2];
  EXPECT_EQ(after.depth, 1);
  EXPECT_EQ(after.page, 1);
  EXPECT_EQ(after.pagesOnTop, 0);
  for (int row = 4; row <= 15; ++row) {
    EXPECT_EQ(Cut(after.cells, row, 16, 68), Cut(shots[0].cells, row, 16, 68)) << row;
  }
  EXPECT_NE(Cut(after.cells, 24, 1, 80).find(kAbort), std::string::npos);
  std::vector<int> tones = {220, 220};
  for (int n = 1; n <= 10; ++n) tones.push_back(88 * n);
  tones.push_back(220);
  EXPECT_EQ(Hertz(terminal), tones);
  EXPECT_FALSE(help.searchTooLong);
  ExpectEndState();
}

TEST_F(ViewerTest, DamagedFileShowsWhatItHas) {
  std::string bytes = test::HelpRecords({"## 1 2 1##0* 1", "Zeile"});
  bytes += std::string("\x50", 1) + "abgeschnitten";
  OpenBytes(bytes);
  Keys({kEsc, kEsc});
  Help(2);
  Help(2);
  ASSERT_EQ(shots.size(), 2u);
  for (const Snapshot& s : shots) {
    EXPECT_EQ(Cut(s.cells, 5, 16, 68), TextRow("Zeile", 53));
    EXPECT_EQ(Cut(s.cells, 6, 16, 68), TextRow("", 53));
  }
  ExpectEndState();
}

}  // namespace
}  // namespace domavex
