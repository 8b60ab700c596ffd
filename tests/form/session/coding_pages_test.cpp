// Pages 4 and 5 and the session around them, through the real program.
#include <gtest/gtest.h>

#include <filesystem>

#include "format/cipher.h"
#include "support/screen.h"
#include "support/session_fixture.h"

namespace domavex::test {
namespace {

constexpr uint64_t kLater = 10'000'000;  // virtual ms: after any run has ended

std::string Encrypted(const std::string& plain, uint8_t method, int16_t variant) {
  std::string out = EncryptedHeader(2, method, static_cast<uint8_t>(variant));
  for (const char c : plain) {
    uint8_t b = 0;
    EncryptByte(static_cast<uint8_t>(c), b, variant);
    out += static_cast<char>(b);
  }
  return out;
}

class CodingPages : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    Enter();  // past the title screen
  }
  void StartEncryption() {
    WriteFile("klar.txt", kPlain);
    Type("v");
    TypeLine("klar.txt");
    TypeLine("geheim.zul");
  }
  void StartDecryption(const std::string& encrypted) {
    WriteFile("geheim.zul", encrypted);
    Type("e");
    TypeLine("zurueck.txt");
    TypeLine("geheim.zul");
  }
  // "A5" in the two-cell field without ending it: 5, Left, Ins, a.
  void TypeA5WithoutEnding() {
    Type("5");
    Key(scan::Left);
    Key(scan::Ins);
    Type("a");
  }
  void AnswerLater(char answer) { terminal.PressAt({static_cast<uint8_t>(answer), 0}, kLater); }

  const std::string kPlain = "Ein kleiner Text, der verschlüsselt wird.\n";
};

TEST_F(CodingPages, LowerCaseCodingTypeIsAcceptedAndSelectsItsVariant) {
  StartEncryption();
  Type("a");
  Type("a3");
  AnswerLater('n');
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(State().conversion.form.codingType, "A3");
  EXPECT_EQ(State().conversion.form.cipherVariant, 3);
  EXPECT_EQ(ReadFile("geheim.zul"), Encrypted(kPlain, 0, 3));
}

TEST_F(CodingPages, EncryptedFileDecryptsBackInTheSameSession) {
  StartEncryption();
  Type("d");
  Type("a7");
  AnswerLater('j');
  terminal.PressAt({'e', 0}, kLater);
  for (const char c : std::string("zurueck.txt\rgeheim.zul\ra7")) {
    terminal.PressAt({static_cast<uint8_t>(c), 0}, kLater);
  }
  terminal.PressAt({'n', 0}, 2 * kLater);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(ReadFile("geheim.zul").size(), kPlain.size() + 80);
  EXPECT_EQ(ReadFile("zurueck.txt"), kPlain);
}

TEST_F(CodingPages, EmptyCodingTypeBeepsAndListsTheAllowedTypes) {
  StartEncryption();
  Type("a");
  Enter();
  EXPECT_FALSE(Run());
  EXPECT_EQ(terminal.BeepCount(), 1);
  EXPECT_EQ(Row(3, 10, 74).find("Erlaubte Kodierungsarten") != std::string::npos, true);
  EXPECT_EQ(Row(4, 14, 39), "A1 A2 A3 A4 A5 A6 A7 A8 A9");
}

TEST_F(CodingPages, CursorUpOnPageFiveShowsPageFourWithItsMethodAndF4ListsWithoutBeep) {
  StartEncryption();
  Type("d");
  Key(scan::Up);  // page 5 closes both windows; page 4 opens again
  Key(scan::F4);  // the accepted method, ended with F4
  EXPECT_FALSE(Run());
  const std::string& pageFourAgain = screensBeforeKeys.back();
  EXPECT_NE(pageFourAgain.find("Eingabe des Verfahrens"), std::string::npos);
  EXPECT_EQ(pageFourAgain.find("Eingabe der Kodierungsart"), std::string::npos);
  EXPECT_NE(pageFourAgain.find("aus:    D"), std::string::npos) << "the method entered before";
  EXPECT_EQ(Row(4, 14, 15), "A1");
  EXPECT_EQ(terminal.BeepCount(), 0);
  EXPECT_EQ(State().conversion.form.cipherVariant, 0) << "a refused field leaves the variant";
}

TEST_F(CodingPages, HelpOnARefusedCodingTypeShowsHelpThenTheList) {
  StartEncryption();
  Type("a");
  Type("x");
  Key(scan::F1);
  // Typed ahead, a key would break the help's lookup off; this one comes
  // once the help is shown.
  terminal.PressAfterPolls({27, 0}, 1000);  // closes the help
  EXPECT_FALSE(Run());
  EXPECT_TRUE(ShownBeforeSomeKey("Hilfe zu Feld 5"));
  EXPECT_EQ(Row(4, 14, 15), "A1");
  EXPECT_GE(terminal.BeepCount(), 1);
}

TEST_F(CodingPages, DirectEntryFileDecryptsWithItsOwnCodingType) {
  StartDecryption(Encrypted(kPlain, 1, 3));
  Type("a3");
  AnswerLater('n');
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(ReadFile("zurueck.txt"), kPlain);
}

TEST_F(CodingPages, DirectEntryRefusesAnAllowedButDifferentType) {
  StartDecryption(Encrypted(kPlain, 1, 3));
  Type("a5");
  EXPECT_FALSE(Run());
  EXPECT_EQ(Row(12, 10, 57), "Die eingegebene Kodierungsart ist nicht korrekt!");
  EXPECT_EQ(State().form.wrongCodingEntries, 1);
}

TEST_F(CodingPages, DirectEntryCountsNothingForFunctionAndEndKeys) {
  struct Case {
    const char* name;
    uint8_t code;
    uint8_t scanCode;
  };
  for (const Case& c : {Case{"F1", 0, scan::F1}, Case{"F2", 0, scan::F2}, Case{"F4", 0, scan::F4},
                        Case{"ESC", 27, 0}, Case{"F3", 0, scan::F3}, Case{"Up", 0, scan::Up}}) {
    SCOPED_TRACE(c.name);
    FreshProgram fresh;
    WriteFile("geheim.zul", Encrypted(kPlain, 1, 3));
    fresh.terminal.Type(
        "\re"
        "zurueck.txt\r"
        "geheim.zul\r"
        "5");
    fresh.terminal.PressExtended(scan::Left);
    fresh.terminal.PressExtended(scan::Ins);
    fresh.terminal.Type("a");
    fresh.terminal.Press({c.code, c.scanCode});
    fresh.RunScript();
    EXPECT_EQ(fresh.program.conversion.form.codingType, "A5");
    EXPECT_EQ(fresh.program.form.wrongCodingEntries, 0);
  }
}

TEST_F(CodingPages, ThirdWrongEntryAcrossARestartEmptiesTheFileAndEnds) {
  StartDecryption(Encrypted(kPlain, 1, 3));
  // Emptied where it is: its mode, execute bits included, stays.
  std::filesystem::permissions(dir / "geheim.zul", std::filesystem::perms(0750));
  Type("a1");
  Enter();  // closes the first warning
  Type("a2");
  Enter();  // the second
  Escape();
  Type("j");  // check the entries again: the form restarts
  Type("e");
  TypeLine("zurueck.txt");
  TypeLine("geheim.zul");
  Type("a4");
  terminal.SetBeforeKeyHook([&] {
    if (Row(10, 10, 60) == "Die eingegebene Kodierungsart war 3x nicht korrekt!") {
      EXPECT_EQ(Row(13, 10, 35), "Inhalt der Datei gelöscht!");
      EXPECT_EQ(ReadFile("geheim.zul").size(), kPlain.size() + 80) << "emptied after the key";
      screensBeforeKeys.push_back("final box");
    }
  });
  Enter();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(screensBeforeKeys, std::vector<std::string>{"final box"});
  EXPECT_EQ(ReadFile("geheim.zul"), "");
  EXPECT_EQ(std::filesystem::status(dir / "geheim.zul").permissions(),
            std::filesystem::perms(0750));
  EXPECT_EQ(Row(1) + Row(12), std::string(160, ' '));
}

// The wrong entries belong to one encrypted file. Two for geheim.zul, back
// from page 5 to page 3, and another name typed over the old one.
class WrongEntriesOnAnotherName : public CodingPages {
 protected:
  void TwoWrongThenName(const std::string& name) {
    std::filesystem::create_directory(dir / "sub");
    WriteFile("anders.zul", Encrypted(kPlain, 1, 3));
    StartDecryption(Encrypted(kPlain, 1, 3));
    TypeLine("a1");  // the first warning, closed by the Enter
    TypeLine("a2");  // the second
    Key(scan::Up);   // page 5 back to page 3
    TypeLine(name);
    Type("a4");
  }
};

TEST_F(WrongEntriesOnAnotherName, AnotherFileStartsWithoutWrongEntries) {
  TwoWrongThenName("anders.zul");
  EXPECT_FALSE(Run());
  EXPECT_EQ(Row(12, 10, 57), "Die eingegebene Kodierungsart ist nicht korrekt!");
  EXPECT_EQ(State().form.wrongCodingEntries, 1);
  EXPECT_EQ(ReadFile("anders.zul"), Encrypted(kPlain, 1, 3));
}

TEST_F(WrongEntriesOnAnotherName, TheSameFileUnderAnotherNameKeepsItsCount) {
  TwoWrongThenName("sub/../geheim.zul");
  Enter();  // closes the final box
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(ShownBeforeSomeKey("Die eingegebene Kodierungsart war 3x nicht korrekt!"));
  EXPECT_EQ(ReadFile("geheim.zul"), "");
  EXPECT_EQ(ReadFile("anders.zul"), Encrypted(kPlain, 1, 3));
}

TEST_F(CodingPages, AutomaticFileGoesFromPageThreeStraightToTheRun) {
  StartDecryption(Encrypted(kPlain, 0, 6));
  AnswerLater('n');
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(State().conversion.form.cipherVariant, 6);
  EXPECT_EQ(ReadFile("zurueck.txt"), kPlain);
}

TEST_F(CodingPages, AfterAStoppedRunTheNextConversionGoesToTheEnd) {
  StartEncryption();
  Type("a");
  Type("a3");
  Enter();  // waiting from the start: stops the run after its first byte
  AnswerLater('j');
  for (const char c : std::string("vklar.txt\rzwei.zul\raa3")) {
    terminal.PressAt({static_cast<uint8_t>(c), 0}, kLater);
  }
  terminal.PressAt({'n', 0}, 2 * kLater);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(ReadFile("geheim.zul").size(), 81u);
  EXPECT_EQ(ReadFile("zwei.zul"), Encrypted(kPlain, 0, 3));
}

TEST_F(CodingPages, InfoKeyInAnAcceptedLastFieldRunsThenRestartsWithTheInformation) {
  StartEncryption();
  Type("a");
  Type("3");
  Key(scan::Left);
  Key(scan::Ins);
  Type("a");
  Key(scan::F2);  // "A3" accepted, ended with F2
  EXPECT_FALSE(Run());
  EXPECT_EQ(ReadFile("geheim.zul"), Encrypted(kPlain, 0, 3));
  EXPECT_TRUE(ScreenContains("Programminformation"));
  EXPECT_EQ(State().form.formPage, 1);
}

TEST_F(CodingPages, NoToTheCheckQuestionEndsTheProgramWithABlackScreen) {
  Escape();
  Type("n");
  EXPECT_EQ(Run(), 0);
  for (int row = 1; row <= kScreenRows; ++row) {
    EXPECT_EQ(Row(row), std::string(kScreenColumns, ' ')) << "row " << row;
    for (int column = 1; column <= kScreenColumns; ++column) {
      ASSERT_EQ(AttributeAt(program.ui.console, column, row) & 0x70, 0) << column << "," << row;
    }
  }
}

}  // namespace
}  // namespace domavex::test
