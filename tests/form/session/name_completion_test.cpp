// Tab in the name fields of pages 2 and 3 completes the name from the
// folder, through the real program on the scripted terminal, in a
// temporary folder of files made for each test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/screen.h"
#include "support/session_fixture.h"

namespace domavex::test {
namespace {

namespace fs = std::filesystem;

constexpr PcKey kTab = {9, 0};
constexpr PcKey kEnterKey = {13, 0};

class NameCompletion : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    for (const char* name : {"klartext.txt", "brief1.txt", "brief2.txt", "Grüße.txt", "Gr€ße.txt",
                             ".versteckt", "vertrag.txt", ".vorlage"}) {
      WriteFile(name, "x");
    }
    fs::create_directories(dir / "akten" / "2024");
    WriteFile("akten/2024/bericht.txt", "x");
    fs::create_directories(dir / "ablage");
    fs::create_symlink(dir / "ablage", dir / "zur-ablage");
  }

  // Page 2 (page 3 after a plain name) with keys typed into its field:
  // text as code page 437, a tab wherever the text holds one.
  struct Field {
    std::string shown;  // the field's 70 cells as the screen shows them
    int cursorColumn;   // screen column of the cursor
    int beeps;
  };
  Field Complete(int page, std::string_view keys) {
    FreshProgram fresh;
    fresh.terminal.Press(kEnterKey);  // the title screen
    fresh.terminal.Type(page == 2 ? "v" : "e");
    if (page == 3) fresh.terminal.Type("klar.neu\r");
    for (const char c : keys) fresh.terminal.Press({static_cast<uint8_t>(c), 0});
    fresh.RunScript();
    const int row = page == 2 ? 11 : 17;
    EXPECT_EQ(fresh.program.ui.console.CursorRow(), row);
    return {ScreenRow(fresh.program.ui.console, row, 6, 75),
            fresh.program.ui.console.CursorColumn(), fresh.terminal.BeepCount()};
  }
};

std::string Dots(size_t count) { return std::string(count, '.'); }

// The field as the screen shows text of that many characters.
std::string Shown(const std::string& utf8, size_t characters) {
  return utf8 + Dots(70 - characters);
}

TEST_F(NameCompletion, TabCompletesAsAShellDoes) {
  struct Case {
    const char* name;
    std::string keys;   // code page 437
    std::string field;  // the completed text, UTF-8
    size_t length;      // its length in characters
  };
  const std::string absolute = dir.string() + "/kl";
  const Case cases[] = {
      {"one match takes the whole name", "kl\t", "klartext.txt", 12},
      {"several extend to their common start", "b\t", "brief", 5},
      {"a common start no longer than typed changes nothing", "brief\t", "brief", 5},
      {"a folder is taken with its slash", "ak\t", "akten/", 6},
      {"a link to a folder counts as a folder", "zu\t", "zur-ablage/", 11},
      {"Tab goes on inside a nested folder", "akten/2\t\t", "akten/2024/bericht.txt", 22},
      {"a slash alone lists the folder named before it", "akten/2024/\t", "akten/2024/bericht.txt",
       22},
      {"no match changes nothing", "xyz\t", "xyz", 3},
      {"a missing folder changes nothing", "fehlt/a\t", "fehlt/a", 7},
      {"dot files match a start with a dot", ".ve\t", ".versteckt", 10},
      {"a dot alone sees only the dot files", ".\t", ".v", 2},
      {"without a dot, dot files are passed over", "v\t", "vertrag.txt", 11},
      {"umlauts are completed, names outside code page 437 passed over", "Gr\t", "Grüße.txt", 9},
      {"the start may hold an umlaut", std::string("Gr\x81\t"), "Grüße.txt", 9},
      {"trailing blanks are dropped first", "kl  \t", "klartext.txt", 12},
      {"an absolute folder is taken as it is", absolute + "\t", dir.string() + "/klartext.txt",
       dir.string().size() + 13},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Field field = Complete(2, k.keys);
    EXPECT_EQ(field.shown, Shown(k.field, k.length));
    EXPECT_EQ(field.beeps, 0);
  }
}

TEST_F(NameCompletion, TheCursorStandsAfterTheCompletedText) {
  const Field field = Complete(2, "kl\t");
  EXPECT_EQ(field.cursorColumn, 6 + 12);
  // Typing goes on after the name.
  EXPECT_EQ(Complete(2, "b\t1\t").shown, Shown("brief1.txt", 10));
}

TEST_F(NameCompletion, TabInAnEmptyOrBlankFieldIsIgnored) {
  const Field empty = Complete(2, "\t");
  EXPECT_EQ(empty.shown, Dots(70));
  EXPECT_EQ(empty.cursorColumn, 6);
  EXPECT_EQ(empty.beeps, 0);
  // A blank field is empty once its blanks are removed; the blanks stay.
  EXPECT_EQ(Complete(2, "  \t").shown, "  " + Dots(68));
}

TEST_F(NameCompletion, WorksInTheFieldOfPageThree) {
  const Field field = Complete(3, "ak\t20\t");
  EXPECT_EQ(field.shown, Shown("akten/2024/", 11));
  EXPECT_EQ(field.cursorColumn, 6 + 11);
}

TEST_F(NameCompletion, NamesLongerThanTheFieldArePassedOver) {
  // 70 characters fit; a folder of 70 does not, with its slash.
  WriteFile(std::string(70, 'L'), "x");
  WriteFile(std::string(71, 'L') + "x", "x");
  fs::create_directories(dir / ("M" + std::string(69, 'm')));
  WriteFile("Mx", "x");
  const Field fits = Complete(2, "LL\t");
  EXPECT_EQ(fits.shown, std::string(70, 'L'));
  EXPECT_EQ(fits.cursorColumn, 6 + 69) << "the cursor stays on the last cell";
  EXPECT_EQ(Complete(2, "M\t").shown, Shown("Mx", 2));
}

// The end of the edit drops trailing blanks, so such a name would open
// another file; a folder's slash keeps its blank inside.
TEST_F(NameCompletion, NamesTheEndOfTheEditWouldChangeArePassedOver) {
  WriteFile("trail ", "x");
  WriteFile("zwei  ", "x");
  EXPECT_EQ(Complete(2, "tra\t").shown, Shown("tra", 3));
  EXPECT_EQ(Complete(2, "zw\t").shown, Shown("zw", 2));
  WriteFile("trailer.txt", "x");
  EXPECT_EQ(Complete(2, "tra\t").shown, Shown("trailer.txt", 11));
  fs::create_directories(dir / "mappe ");
  EXPECT_EQ(Complete(2, "map\t").shown, Shown("mappe /", 7));
}

TEST_F(NameCompletion, TheCompletedNameIsTheOneTheFormOpens) {
  WriteFile("Grüße.txt", "Inhalt");
  FreshProgram fresh;
  fresh.terminal.Press(kEnterKey);
  fresh.terminal.Type("vGr\t\r");
  fresh.RunScript();
  EXPECT_EQ(fresh.program.conversion.form.plainFileName, Text("Grüße.txt"_cp));
  EXPECT_EQ(fresh.program.conversion.form.sourceFileSize, 6);
  EXPECT_EQ(fresh.program.form.formPage, 3);
}

}  // namespace
}  // namespace domavex::test
