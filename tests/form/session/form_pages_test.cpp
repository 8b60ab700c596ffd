// The form's pages 1 to 3 driven through the real program with key scripts.
#include <gtest/gtest.h>

#include <functional>

#include "support/screen.h"
#include "support/session_fixture.h"

namespace domavex::test {
namespace {

constexpr uint8_t kEnterKey = 13;

class FormPages : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    Enter();  // past the title screen
  }
};

TEST_F(FormPages, LowerCaseModeIsStoredUpperCaseAndOpensPageTwo) {
  Type("v");
  EXPECT_FALSE(Run());
  EXPECT_EQ(State().conversion.form.conversionMode, "V");
  EXPECT_EQ(Row(6, 69, 69), "v") << "the field shows what was typed";
  EXPECT_EQ(Row(8, 4, 40), "Name der zu verschlüsselenden Datei -");
  // Page 2's field waits with the cursor on its first cell.
  EXPECT_EQ(program.ui.console.CursorRow(), 11);
  EXPECT_EQ(program.ui.console.CursorColumn(), 6);
}

TEST_F(FormPages, EmptyModeIsRefusedWithTheNotice) {
  Enter();
  EXPECT_FALSE(Run());
  EXPECT_EQ(Row(20, 25, 53), "Nur Eingabe V oder E erlaubt.");
  EXPECT_EQ(State().conversion.form.conversionMode, " ");
}

TEST_F(FormPages, CursorUpOnPageOneWithARefusedModeShowsTheNotice) {
  Key(scan::Up);
  EXPECT_FALSE(Run());
  EXPECT_EQ(Row(20, 25, 53), "Nur Eingabe V oder E erlaubt.");
}

TEST_F(FormPages, CursorUpOnPageOneWithAnAcceptedModeRestartsTheFormWithABeep) {
  Type("e");
  Key(scan::Up);  // page 2 back to page 1
  Key(scan::Up);  // page 1 with "E": the pass ends
  EXPECT_FALSE(Run());
  EXPECT_EQ(terminal.BeepCount(), 1);
  EXPECT_EQ(State().form.formPage, 1);
  EXPECT_FALSE(State().form.drawFirstPage);
  // The decryption texts of pages 2 and 3 were written before the pass ended.
  EXPECT_EQ(Row(13, 4, 33), "Name der verschlüsselten Datei");
}

TEST_F(FormPages, HelpOnAnAcceptedModeOpensTheHelpOfTheNextField) {
  Type("e");
  Key(scan::Up);
  Key(scan::F1);
  EXPECT_FALSE(Run());
  EXPECT_TRUE(ScreenContains("Hilfe zu Feld 2"));
}

TEST_F(FormPages, MissingSourceShowsTheStopBoxThenPageTwoWithTheName) {
  Type("v");
  TypeLine("fehlt.txt");
  EXPECT_FALSE(Run());
  EXPECT_EQ(Row(12, 10, 66), "Achtung, Massiver Fehler beim Öffnen der Datei fehlt.txt!");
  EXPECT_EQ(Row(13, 10, 56), "Datei ist entweder nicht vorhanden oder defekt.");
  EXPECT_EQ(Row(14, 10, 22), "IOResult = 2 ");
}

// Whatever the name's length, every line of the box stays on its own row
// inside the frame; a name cut on its line stands whole on the top row.
TEST_F(FormPages, FailedOpenBoxKeepsEveryLineInsideTheBox) {
  const std::string prefix(std::string_view("Achtung, Massiver Fehler beim Öffnen der Datei "_cp));
  // A box row as the user sees it: the text from column 1, the rest blank.
  const auto inside = [](const std::string& cp437) {
    std::string row = " " + cp437;
    row.resize(63, ' ');
    return Cp437ToUtf8(row);
  };
  std::string bottomFrame = "╚";
  for (int i = 0; i < 63; ++i) bottomFrame += "═";
  bottomFrame += "╝";
  for (const size_t length : {8u, 13u, 14u, 30u, 61u, 62u, 70u}) {
    SCOPED_TRACE(length);
    const std::string name = "f" + std::string(length - 1, 'x');
    FreshProgram fresh;
    fresh.terminal.Press({kEnterKey, 0});
    fresh.terminal.Type("v" + name);
    if (length < 70) fresh.terminal.Press({kEnterKey, 0});  // a full field ends by itself
    fresh.RunScript();
    const Console& screen = fresh.program.ui.console;
    const std::string opening = prefix + name + "!";
    const bool cut = opening.size() > 61;
    EXPECT_EQ(ScreenRow(screen, 11, 9, 71), inside(cut ? name.substr(0, 61) : ""));
    EXPECT_EQ(ScreenRow(screen, 12, 9, 71), inside(opening.substr(0, 61)));
    EXPECT_EQ(ScreenRow(screen, 13, 9, 71),
              inside("Datei ist entweder nicht vorhanden oder defekt."));
    EXPECT_EQ(ScreenRow(screen, 14, 9, 71), inside("IOResult = 2"));
    for (int row = 11; row <= 14; ++row) {
      EXPECT_EQ(ScreenRow(screen, row, 8, 8) + ScreenRow(screen, row, 72, 72), "║║") << row;
    }
    EXPECT_EQ(ScreenRow(screen, 15, 8, 72), bottomFrame);
  }
}

TEST_F(FormPages, AfterTheStopBoxPageTwoIsEditedAgainWithTheNameKept) {
  Type("v");
  TypeLine("fehlt.txt");
  Enter();  // closes the STOP box
  EXPECT_FALSE(Run());
  EXPECT_EQ(State().form.formPage, 2);
  EXPECT_EQ(Row(11, 6, 20), "fehlt.txt......");
  EXPECT_EQ(program.ui.console.CursorRow(), 11);
}

TEST_F(FormPages, ForeignFileOnPageThreeShowsFalscheDateiAndStays) {
  WriteFile("fremd.bin", std::string(100, 'x'));
  Type("e");
  TypeLine("klar.txt");
  TypeLine("fremd.bin");
  Enter();  // closes the box
  EXPECT_FALSE(Run());
  EXPECT_TRUE(ShownBeforeSomeKey("Die zu entschlüsselnde Datei ist keine"));
  EXPECT_EQ(State().form.formPage, 3);
  EXPECT_EQ(Row(17, 6, 14), "fremd.bin");
}

// A version-1 direct-entry file whose digit byte is 0 names a coding type
// no entry can equal: it is foreign, and three refusals could never empty it.
TEST_F(FormPages, DirectEntryFileWithoutATypeableCodingTypeIsForeignAndLeftAlone) {
  const std::string file =
      std::string("ZUL\x01\x00\x01\x00\x00", 8) + std::string(72, '\0') + "Daten";
  WriteFile("alt.zul", file);
  Type("e");
  TypeLine("klar.txt");
  TypeLine("alt.zul");
  Enter();  // closes the box
  EXPECT_FALSE(Run());
  EXPECT_TRUE(ShownBeforeSomeKey("Die zu entschlüsselnde Datei ist keine"));
  EXPECT_EQ(State().form.formPage, 3);
  EXPECT_EQ(ReadFile("alt.zul"), file);
  EXPECT_FALSE(Exists("klar.txt"));
}

// A key typed ahead breaks the help's lookup off and goes whole: nothing
// of an extended key is left for the field to take as a character.
TEST_F(FormPages, KeyThatBreaksOffTheHelpTypesNothing) {
  for (const uint8_t breaking : {scan::Down, scan::F1}) {
    SCOPED_TRACE(int(breaking));
    FreshProgram fresh;
    fresh.terminal.Press({kEnterKey, 0});
    fresh.terminal.Type("v");
    fresh.terminal.PressExtended(scan::F1);  // on the empty name: its help
    fresh.terminal.PressExtended(breaking);
    fresh.RunScript();
    EXPECT_EQ(fresh.program.conversion.form.plainFileName, "");
    EXPECT_EQ(ScreenRow(fresh.program.ui.console, 11, 6, 8), "...");
    EXPECT_EQ(fresh.program.form.formPage, 2);
  }
}

// A new pass of the form empties both names; the fields show that, not the
// names of the pass before. Each route ends editing page 2.
TEST_F(FormPages, NameFieldsShowNoNameOfAnEarlierPass) {
  constexpr uint64_t kLater = 10'000'000;  // virtual ms: after the run
  struct Case {
    const char* name;
    std::function<void(ScriptedTerminal&)> keys;
  } cases[] = {
      {"yes to another file",
       [](ScriptedTerminal& t) {
         t.Type("vklar.txt\rzz.zul\raa3");
         t.PressAt({'j', 0}, kLater);
         t.PressAt({'v', 0}, kLater);
       }},
      {"ESC and yes", [](ScriptedTerminal& t) { t.Type("vklar.txt\rzz.zul\x1bjv"); }},
      {"cursor-up on page 1",
       [](ScriptedTerminal& t) {
         t.Type("vklar.txt\rzz.zul");
         for (int i = 0; i < 3; ++i) t.PressExtended(scan::Up);
         t.Type("v");
       }},
  };
  WriteFile("klar.txt", "abc");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshProgram fresh;
    fresh.terminal.Press({kEnterKey, 0});
    c.keys(fresh.terminal);
    fresh.RunScript();
    const Console& screen = fresh.program.ui.console;
    EXPECT_EQ(fresh.program.form.formPage, 2);
    EXPECT_EQ(ScreenRow(screen, 11, 6, 75), std::string(70, '.')) << "page 2 in edit";
    EXPECT_EQ(ScreenRow(screen, 17, 6, 75), std::string(70, ' '));
    for (int column = 6; column <= 75; ++column) {
      ASSERT_EQ(AttributeAt(screen, column, 17) & 0x70, 0x30) << column;
    }
    EXPECT_EQ(ScreenRow(screen, 16, 4, 28), "des Namens wird \"ZUL\" emp");
  }
}

TEST_F(FormPages, LeadingBlanksInANameAreKept) {
  WriteFile("  klar.txt", "abc");
  Type("v");
  TypeLine("  klar.txt");
  EXPECT_FALSE(Run());
  EXPECT_EQ(State().conversion.form.plainFileName, "  klar.txt");
  EXPECT_EQ(State().conversion.form.sourceFileSize, 3);
  EXPECT_EQ(State().form.formPage, 3);
}

TEST_F(FormPages, EndKeysOnNamePagesAskWhetherToCheckTheEntries) {
  struct Case {
    const char* name;
    int page;
    uint8_t code;
    uint8_t scanCode;
  };
  for (const Case& c : {Case{"ESC on page 2", 2, 27, 0}, Case{"F3 on page 2", 2, 0, scan::F3},
                        Case{"ESC on page 3", 3, 27, 0}, Case{"F3 on page 3", 3, 0, scan::F3}}) {
    SCOPED_TRACE(c.name);
    FreshProgram fresh;
    fresh.terminal.Press({kEnterKey, 0});
    fresh.terminal.Type("e");
    if (c.page == 3) fresh.terminal.Type("fehlt-nicht-geprueft\r");
    fresh.terminal.Press({c.code, c.scanCode});
    fresh.RunScript();
    EXPECT_EQ(ScreenRow(fresh.program.ui.console, 20, 21, 53), "Eingaben der Seite überprüfen ? j");
    EXPECT_EQ(fresh.terminal.BeepCount(), 0) << "no file was tested";
  }
}

TEST_F(FormPages, CursorUpGoesBackFromPageThreeToOneWithoutFileTests) {
  Type("e");
  TypeLine("klar.txt");
  Type("fehlt.zul");
  Key(scan::Up);  // page 3 to 2
  Key(scan::Up);  // page 2 to 1
  EXPECT_FALSE(Run());
  EXPECT_EQ(State().form.formPage, 1);
  EXPECT_EQ(terminal.BeepCount(), 0);
  EXPECT_EQ(program.ui.console.CursorRow(), 6);
}

TEST_F(FormPages, TheSameFileAsSourceAndTargetIsRefusedAndLeftAlone) {
  const std::string content = "wertvoll\n";
  WriteFile("daten.txt", content);
  std::filesystem::create_directory(dir / "sub");
  Type("v");
  TypeLine("daten.txt");
  TypeLine("sub/../daten.txt");
  Enter();  // closes the STOP box
  EXPECT_FALSE(Run());
  EXPECT_TRUE(ShownBeforeSomeKey("dieselbe"));
  EXPECT_EQ(State().form.formPage, 3);
  EXPECT_EQ(Row(17, 6, 21), "sub/../daten.txt");
  EXPECT_EQ(ReadFile("daten.txt"), content);
}

TEST_F(FormPages, TheSameFileIsRefusedWhenDecryptingToo) {
  const std::string encrypted = EncryptedHeader(2, 0, 3) + "abc";
  WriteFile("geheim.zul", encrypted);
  std::filesystem::create_symlink(dir / "geheim.zul", dir / "verweis");
  Type("e");
  TypeLine("verweis");
  TypeLine("geheim.zul");
  EXPECT_FALSE(Run());
  EXPECT_TRUE(ScreenContains("dieselbe"));
  EXPECT_EQ(ReadFile("geheim.zul"), encrypted);
}

}  // namespace
}  // namespace domavex::test
