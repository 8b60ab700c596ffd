/*
 * Checks how help pages are found and printed from a file of records, with a scripted terminal
 * supplying keys and time. FindHelpPage starts with the line held in help.helpLine, reads on, and
 * returns to the start at the end of the file, until the page is found, a key arrives or the file
 * cannot be opened. PrintHelpPage writes the lines up to the next one beginning with ## and leaves
 * that one in helpLine for the next lookup. A missing page would be sought without end, so tests
 * stop such searches with a timed key or a poll limit. The last tests cover where OpenHelpFile
 * looks.
 */
#include "form/help/help_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "help_fixture.h"
#include "platform/files/program_location.h"
#include "support/screen.h"

namespace domavex {
namespace {

using test::HelpTest;

// Screen rows are compared as UTF-8, so the code page 437 text with its ö is converted first. The
// other message is plain ASCII and needs no conversion.
const std::string kAbort =
    Cp437ToUtf8("Suche abgebrochen, möglicherweise fehlt Hilfedatei oder ist fehlerhaft"_cp);
const std::string kLongSearch = "Falls Suche nach Hilfetext zu lang, Abbruch mit ESC";

std::string StatusRow(const Ui& ui) { return test::ScreenRow(ui.console, 24); }
bool StatusShows(const Ui& ui, const std::string& text) {
  return StatusRow(ui).find(text) != std::string::npos;
}

TEST(HelpKey, NumbersRightAlignedInTwoCharacters) {
  struct Case {
    int topic, field, page;
    const char* key;
  } cases[] = {{1, 3, 2, "## 1 3 2"}, {2, 1, 1, "## 2 1 1"}, {10, 5, 99, "##10 599"}};
  // Nothing separates the numbers but their own padding: 10, 5 and 99 become "10", " 5" and "99",
  // together "##10 599".
  for (const Case& c : cases) EXPECT_EQ(HelpKey(c.topic, c.field, c.page), c.key);
}

TEST_F(HelpTest, FindsThePageAndReadsItsKeyLine) {
  OpenLines(test::ThreeHelpPagesAndInfo());
  int16_t marker = NoMarker;
  FindHelpPage(ui, help, 1, 3, 2, marker);
  EXPECT_EQ(marker, MiddlePage);
  // Behind the key stand ##, the marker digit (2 for MiddlePage), * and the page count, here " 3",
  // which is kept without its blank.
  EXPECT_EQ(help.helpLine, "## 1 3 2##2* 3");
  EXPECT_EQ(help.pageCountText, "3");
  FindHelpPage(ui, help, 2, 1, 1, marker);
  EXPECT_EQ(marker, SinglePage);
  EXPECT_EQ(help.pageCountText, "1");
  EXPECT_EQ(help.searchWraps, 0);
}

TEST_F(HelpTest, SecondLookupOfAPrintedPageWrapsOnceSilently) {
  OpenLines(test::ThreeHelpPagesAndInfo());
  int16_t marker = NoMarker;
  FindHelpPage(ui, help, 1, 3, 1, marker);
  PrintHelpPage(ui, help, 1, 3, 1);
  // Printing has moved the file past page 1, so finding that page again takes one return to the
  // start.
  FindHelpPage(ui, help, 1, 3, 1, marker);
  EXPECT_EQ(marker, FirstPage);
  EXPECT_EQ(help.searchWraps, 1);
  EXPECT_FALSE(help.searchTooLong);
  EXPECT_EQ(terminal.BeepCount(), 0);
  EXPECT_EQ(StatusRow(ui), std::string(80, ' '));
}

TEST_F(HelpTest, NextPageAfterPrintingIsFoundWithoutReading) {
  OpenLines(test::ThreeHelpPagesAndInfo());
  int16_t marker = NoMarker;
  FindHelpPage(ui, help, 1, 3, 1, marker);
  PrintHelpPage(ui, help, 1, 3, 1);
  EXPECT_EQ(help.helpLine, "## 1 3 2##2* 3");
  const uint64_t polls = terminal.Polls();
  FindHelpPage(ui, help, 1, 3, 2, marker);
  // The search's own poll comes only after a failed comparison; the one
  // poll is the lookup's test for a key that came in meanwhile.
  EXPECT_EQ(terminal.Polls() - polls, 1u);
  EXPECT_EQ(marker, MiddlePage);
}

TEST_F(HelpTest, KeyInTheLastRecordIsNeverFound) {
  OpenLines({"Text", "## 1 1 1##0* 1"});
  // A key line with no record after it is passed over at the end of the file, so the search goes
  // round until the x ends it. Sixty polls are enough passes here to set searchTooLong.
  terminal.PressAfterPolls({'x', 0}, 60);
  int16_t marker = NoMarker;
  FindHelpPage(ui, help, 1, 1, 1, marker);
  EXPECT_EQ(marker, SearchAborted);
  EXPECT_TRUE(help.searchTooLong);
}

// In ThreeHelpPagesAndInfo the n-th return to the start comes with the read
// after poll 21 + 20 (n - 1): the sixth after poll 121, the twelfth after
// poll 241. A key arriving later than that meets the message. Each poll
// takes 20 ms here, so six passes outlast the reminder's time floor.
TEST(HelpLookup, MissingPageShowsTheLongSearchMessageEverySixWraps) {
  struct Case {
    int polls;
    int beeps;
    bool abortMessage;
  } cases[] = {{0, 0, false}, {120, 0, false}, {121, 1, true}, {240, 1, true}, {241, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.polls);
    ScriptedTerminal t;
    Ui u{t};
    HelpState h;
    IoResult result;
    ASSERT_TRUE(OpenHelpFileAt(
        h, test::WriteFixture(test::HelpRecords(test::ThreeHelpPagesAndInfo())), result));
    t.SetPollMilliseconds(20);
    t.PressAfterPolls({27, 0}, c.polls);
    int16_t marker = FirstPage;
    FindHelpPage(u, h, 1, 4, 1, marker);
    EXPECT_EQ(marker, SearchAborted);
    EXPECT_EQ(t.BeepCount(), c.beeps);
    EXPECT_EQ(h.searchTooLong, c.beeps > 0);
    // A key after poll 120 ends the lookup without any text. One poll later the long-search
    // message has come up, and the abort message then takes its place.
    EXPECT_EQ(StatusShows(u, kAbort), c.abortMessage);
    EXPECT_FALSE(StatusShows(u, kLongSearch));
    EXPECT_EQ(t.PendingKeys(), 0u);
  }
}

// However fast the passes, the reminder (beep and message) repeats at most
// every two seconds, and while the search goes on the screen shows the
// message. Six passes over ThreeHelpPagesAndInfo take 120 polls.
TEST(HelpLookup, LongSearchReminderComesAtMostEveryTwoSeconds) {
  // With 0 ms a poll no time passes, so the first reminder stays the only one. At 1 ms, 6000 polls
  // last six seconds: the first comes at about 0.12 s, two more fit, and a fourth could not come
  // before 6.12 s. At 5 ms, 1000 polls last five seconds and the first comes at about 0.6 s, which
  // again leaves room for two more.
  struct Case {
    uint64_t pollMs;
    int polls;
    int beeps;
  } cases[] = {{0, 20000, 1}, {1, 6000, 3}, {5, 1000, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pollMs);
    ScriptedTerminal t;
    Ui u{t};
    HelpState h;
    IoResult result;
    ASSERT_TRUE(OpenHelpFileAt(
        h, test::WriteFixture(test::HelpRecords(test::ThreeHelpPagesAndInfo())), result));
    t.SetPollMilliseconds(c.pollMs);
    t.SetPollLimit(static_cast<uint64_t>(c.polls));
    int16_t marker = FirstPage;
    EXPECT_THROW(FindHelpPage(u, h, 1, 4, 1, marker), ScriptExhausted);
    EXPECT_EQ(t.BeepCount(), c.beeps);
    for (size_t i = 1; i < t.Tones().size(); ++i) {
      EXPECT_GE(t.Tones()[i].startMs - t.Tones()[i - 1].startMs, 2000u) << i;
    }
    std::string presented;
    // Looks at the cells handed to the terminal, not at the console's own copy. Index 23 is the
    // status row, screen row 24, counted from 0.
    for (const Cell& cell : t.PresentedCells()[23])
      AppendUtf8(presented, kCp437ToUnicode[cell.character]);
    EXPECT_NE(presented.find(kLongSearch), std::string::npos);
  }
}

TEST_F(HelpTest, LongSearchMessageStaysUntilTheKey) {
  OpenLines(test::ThreeHelpPagesAndInfo());
  terminal.PressAfterPolls({27, 0}, 130);
  int16_t marker = NoMarker;
  // Stop the run right after the message: the poll limit ends it.
  terminal.SetPollLimit(125);
  // The message comes after poll 121 and the next return to the start would follow poll 141. A
  // limit of 125 falls between the two, and the key set for poll 130 is not reached.
  EXPECT_THROW(FindHelpPage(ui, help, 1, 4, 1, marker), ScriptExhausted);
  EXPECT_TRUE(StatusShows(ui, kLongSearch));
  // The count starts again from 0 when the message is shown.
  EXPECT_EQ(help.searchWraps, 0);
}

// The key that breaks the lookup off goes whole, both codes of an extended
// key; the key after it stays waiting.
TEST_F(HelpTest, AbortDropsTheWholeKey) {
  struct Case {
    const char* name;
    PcKey key;
  } cases[] = {{"F1", {0, scan::F1}}, {"Down", {0, scan::Down}}, {"x", {'x', 0}}};
  OpenLines(test::ThreeHelpPagesAndInfo());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    terminal.Press(c.key);
    terminal.Press({'z', 0});
    int16_t marker = NoMarker;
    FindHelpPage(ui, help, 1, 3, 1, marker);
    EXPECT_EQ(marker, SearchAborted);
    ASSERT_EQ(terminal.PendingKeys(), 1u);
    // If just the leading 0 of F1 or Down were dropped, the scan code would still be waiting here
    // ahead of the z. Reading the z also empties the queue for the next case.
    EXPECT_EQ(ui.console.ReadKeyCode(), 'z');
  }
}

TEST_F(HelpTest, PageCountAndMarkerKeepTheirValueUnlessReadable) {
  struct Case {
    const char* keyLine;
    int16_t marker;
    const char* pageCount;
  } cases[] = {
      {"## 1 1 1##0* 5", SinglePage, "5"}, {"## 1 1 1##3* 0", LastPage, "0"},
      {"## 1 1 1##1* 9", FirstPage, "3"},  {"## 1 1 1##2* x", MiddlePage, "3"},
      {"## 1 1 1##2*", MiddlePage, "3"},   {"## 1 1 1##4* 2", LastPage, "2"},
      {"## 1 1 1", LastPage, "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyLine);
    OpenLines({"##", c.keyLine, "Text", "##"});
    // This 3 and the LastPage below are in place before the lookup, so a case that expects them
    // shows that the field was left alone. Marker digit 4 or a missing one keeps the marker; an x
    // or nothing after the * keeps the count.
    help.pageCountText = "3";
    int16_t marker = LastPage;
    FindHelpPage(ui, help, 1, 1, 1, marker);
    EXPECT_EQ(marker, c.marker);
    EXPECT_EQ(help.pageCountText, c.pageCount);
  }
}

TEST_F(HelpTest, PrintWritesLinesUpToTheNextHashLine) {
  OpenLines({"## 1 1 1##0* 1", "Eins", "", "Drei", "## Trenner", "Versteckt", "## 1 2 1##0* 1",
             "Zwei", "##"});
  ui.console.SetConsoleWindow(11, 3, 30, 8);
  int16_t marker = NoMarker;
  FindHelpPage(ui, help, 1, 1, 1, marker);
  PrintHelpPage(ui, help, 1, 1, 1);
  // The three lines, the empty one included, take rows 3 to 5, and the cursor waits in row 6. Rows
  // and columns here count from the corner of the screen, not of the window.
  EXPECT_EQ(test::ScreenRow(ui.console, 3, 11, 30), "Eins                ");
  EXPECT_EQ(test::ScreenRow(ui.console, 4, 11, 30), std::string(20, ' '));
  EXPECT_EQ(test::ScreenRow(ui.console, 5, 11, 30), "Drei                ");
  EXPECT_EQ(test::ScreenRow(ui.console, 6, 11, 30), std::string(20, ' '));
  EXPECT_EQ(ui.console.CursorRow(), 6);
  EXPECT_EQ(help.helpLine, "## Trenner");
  // The search passes over the separator and the text behind it.
  FindHelpPage(ui, help, 1, 2, 1, marker);
  EXPECT_EQ(help.searchWraps, 0);
  EXPECT_EQ(marker, SinglePage);
}

TEST_F(HelpTest, LengthByteAboveEightyCountsAsEighty) {
  std::string record = test::HelpRecord(std::string(80, 'x'));
  // The first byte of a record gives the length of its text. 200 claims more than the 80
  // characters that follow.
  record[0] = static_cast<char>(200);
  OpenBytes(record);
  EXPECT_TRUE(ReadHelpLine(help));
  EXPECT_EQ(help.helpLine, std::string(80, 'x'));
}

// A damaged file ends the page where the records end, and later lookups
// still work.
TEST_F(HelpTest, PageRunningIntoAShortOrMissingEndStopsThere) {
  const std::string page = test::HelpRecords({"## 1 1 1##0* 1", "Eins", "Zwei"});
  // The second tail announces five characters but supplies four, so the record is incomplete and
  // must not be printed.
  for (const std::string& tail : {std::string(), std::string("\x05kurz")}) {
    SCOPED_TRACE(tail.size());
    OpenBytes(page + tail);
    ui.console.SetConsoleWindow(1, 1, 20, 5);
    // Without this, the second round could pass on the "Zwei" left over from the first.
    ui.console.ClearWindow();
    int16_t marker = NoMarker;
    FindHelpPage(ui, help, 1, 1, 1, marker);
    PrintHelpPage(ui, help, 1, 1, 1);
    EXPECT_EQ(test::ScreenRow(ui.console, 2, 1, 20), "Zwei                ");
    EXPECT_EQ(test::ScreenRow(ui.console, 3, 1, 20), std::string(20, ' '));
    FindHelpPage(ui, help, 1, 1, 1, marker);
    EXPECT_EQ(marker, SinglePage);
  }
}

TEST_F(HelpTest, SearchWithoutAnyKeyLineEndsOnAKey) {
  // The third entry is joined from two literals because a, b and c are hex digits: written in one
  // piece, they would be read as part of the \x escape.
  for (const std::string& bytes :
       {std::string(), test::HelpRecords({"Nur Text", "##"}), std::string("\x03") + "abc"}) {
    SCOPED_TRACE(bytes.size());
    OpenBytes(bytes);
    terminal.PressAfterPolls({27, 0}, 40);
    // The poll count runs on from round to round, so the limit is set relative to it. It turns a
    // search that misses its key into a failed test instead of an endless one.
    terminal.SetPollLimit(terminal.Polls() + 100);
    int16_t marker = NoMarker;
    FindHelpPage(ui, help, 1, 1, 1, marker);
    EXPECT_EQ(marker, SearchAborted);
    EXPECT_EQ(terminal.PendingKeys(), 0u);
    // The help state outlives the round, so the wrap count and the flag are reset, or the next
    // search would start with passes it never made.
    help.searchWraps = 0;
    help.searchTooLong = false;
  }
}

TEST_F(HelpTest, WithoutAFileTheLookupEndsAtOnceWithTheMessage) {
  // No key is queued, so a lookup that kept polling for one would run into this limit and throw.
  terminal.SetPollLimit(5);
  int16_t marker = FirstPage;
  FindHelpPage(ui, help, 1, 1, 1, marker);
  EXPECT_EQ(marker, SearchAborted);
  EXPECT_TRUE(StatusShows(ui, kAbort));
}

TEST_F(HelpTest, FileGoneWhileOpenEndsTheLookupAtTheWrap) {
  OpenLines(test::ThreeHelpPagesAndInfo());
  int16_t marker = NoMarker;
  FindHelpPage(ui, help, 1, 3, 1, marker);
  std::filesystem::remove(help.path);
  terminal.SetPollLimit(100);
  // Page 1 4 1 does not exist, so the search reaches the end and has to go back to the start. On
  // POSIX systems an open file stays readable after its name is removed, so the loss shows when
  // the path is needed again.
  FindHelpPage(ui, help, 1, 4, 1, marker);
  EXPECT_EQ(marker, SearchAborted);
  EXPECT_TRUE(StatusShows(ui, kAbort));
  EXPECT_FALSE(help.file.IsOpen());
}

// Restores the working directory a test moves away from.
struct InDirectory {
  // The old directory is noted in the initialiser list, before the body changes it. The destructor
  // goes back to it even when an ASSERT leaves the test early.
  explicit InDirectory(const std::filesystem::path& dir) : before(std::filesystem::current_path()) {
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
  }
  ~InDirectory() { std::filesystem::current_path(before); }
  std::filesystem::path before;
};

// The first line of the help file that OpenHelpFile opened.
std::string FirstLineOpened() {
  HelpState help;
  IoResult result;
  // The error number becomes part of the returned text, so a failed opening can be compared in the
  // same way as a line.
  if (!OpenHelpFile(help, result)) return "no file, IOResult = " + std::to_string(result.Take());
  ReadHelpLine(help);
  return help.helpLine;
}

TEST(OpenHelpFile, CurrentDirectoryThenBesideTheProgramThenItsDataDirectory) {
  const std::filesystem::path dir = test::FixturePath("_dir");
  // Files left by an earlier run would trip the check for existing files below.
  std::filesystem::remove_all(dir);
  InDirectory here(dir);
  const std::filesystem::path program = ProgramDirectory();
  ASSERT_FALSE(program.empty());
  const struct Place {
    std::filesystem::path path;
    const char* line;
  } places[] = {
      {dir / kHelpFileName, "current directory"},
      {program / kHelpFileName, "beside the program"},
      {program / DOMAVEX_DATA_FROM_BINDIR / kHelpFileName, "data directory"},
  };
  for (const Place& place : places) {
    // Protects a help file that already stands in one of these places: this loop would overwrite
    // it and the next one delete it.
    ASSERT_FALSE(std::filesystem::exists(place.path)) << place.path;
    std::filesystem::create_directories(place.path.parent_path());
    // The first line names the place, so the line read back tells which file was opened.
    std::ofstream(place.path, std::ios::binary) << test::HelpRecords({place.line, "##"});
  }
  for (const Place& place : places) {
    // At first all three files exist and the search order alone decides. Removing the one just
    // found lets the next place have its turn.
    EXPECT_EQ(FirstLineOpened(), place.line);
    std::filesystem::remove(place.path);
  }
  // None left: the failure of the current directory is reported.
  EXPECT_EQ(FirstLineOpened(), "no file, IOResult = 2");
}

TEST(HelpFileCandidates, OnlyTheCurrentDirectoryWhenTheProgramIsUnknown) {
  EXPECT_EQ(HelpFileCandidates(""), std::vector<std::string>{kHelpFileName});
}

}  // namespace
}  // namespace domavex
