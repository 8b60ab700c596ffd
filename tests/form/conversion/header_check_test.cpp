/*
 * Checks that the 80-byte file header is written and read back as agreed, and that foreign files
 * are refused with a message box. HeaderOf builds headers from their first bytes. The fixture's
 * Read writes them to a temporary file, runs ReadHeader against a scripted terminal with one key
 * queued, and records whether the box took that key and which byte follows. The header and form
 * objects belong to the fixture, so values from one Read are still there at the next, and several
 * tests depend on that.
 */
#include "form/conversion/header_check.h"

#include <gtest/gtest.h>

#include "form/ui/ui.h"
#include "support/screen.h"
#include "support/temp_folder.h"

namespace domavex {
namespace {

using test::Bytes;

// Bytes 0 to 2 are the mark, 3 and 4 the version and its minor part, 5 the method, 6 the letter
// and 7 the digit of the coding type; the rest stay 0. The list must not be longer than
// kHeaderSize, since the copy goes by the list's length.
Bytes HeaderOf(std::initializer_list<uint8_t> first8) {
  Bytes bytes(kHeaderSize, 0);
  std::copy(first8.begin(), first8.end(), bytes.begin());
  return bytes;
}

TEST(BuildHeader, WritesMarkVersionMethodAndCodingType) {
  struct Case {
    const char* method;
    const char* codingType;
    Bytes expected;
    const char* digitText;
  };
  const Case cases[] = {
      {"A", "A3", HeaderOf({'Z', 'U', 'L', 2, 0, 0, 0, 3}), "3"},
      {"D", "A9", HeaderOf({'Z', 'U', 'L', 2, 0, 1, 0, 9}), "9"},
  };
  for (const Case& c : cases) {
    HeaderState header;
    FormValues form;
    form.decryptionMethod = c.method;
    form.codingType = c.codingType;
    BuildHeader(header, form);
    EXPECT_EQ(Bytes(header.fileHeader.begin(), header.fileHeader.end()), c.expected)
        << c.codingType;
    EXPECT_EQ(header.codingDigitText, c.digitText);
    // The digit is stored as a number: for A3, byte 7 holds 3 and not the character '3'.
    EXPECT_EQ(CodingDigitValue(c.codingType), c.expected[7]);
  }
}

class ReadHeaderTest : public ::testing::Test {
 protected:
  // Reads bytes as a file and returns ReadHeader's result; the box, when
  // it shows, takes the key queued here.
  bool Read(const Bytes& bytes) {
    test::WriteBytes(dir.Path("datei"), bytes);
    InputFile file;
    file.Open(dir.Name("datei"));
    terminal.Type(" ");
    const bool result = ReadHeader(ui, header, form, file);
    // An empty queue means that ReadHeader waited for a key, which it does for the box alone.
    boxShown = terminal.PendingKeys() == 0;
    // An unused key is taken out here. Otherwise the next Read of the same test would start with
    // two, and a box that took one would go unnoticed.
    if (terminal.PendingKeys() > 0) terminal.ReadKey();
    uint8_t next = 0;
    // -1 marks the end of the file, a value no byte can have.
    nextByte = file.Read(&next, 1) == 1 ? next : -1;
    return result;
  }

  test::TempFolder dir;
  ScriptedTerminal terminal;
  // Built from terminal, so it has to be declared after it: members are initialised in this order.
  Ui ui{terminal};
  HeaderState header;
  FormValues form;
  bool boxShown = false;
  int nextByte = -1;
};

TEST_F(ReadHeaderTest, ReadsBackWhatBuildHeaderWrote) {
  FormValues written;
  written.decryptionMethod = "A";
  written.codingType = "A3";
  HeaderState built;
  BuildHeader(built, written);
  Bytes file(built.fileHeader.begin(), built.fileHeader.end());
  file.push_back(0x99);
  EXPECT_TRUE(Read(file));
  EXPECT_FALSE(boxShown);
  EXPECT_EQ(header.headerVersion, 2);
  EXPECT_EQ(form.decryptionMethod, "A");
  EXPECT_EQ(header.headerCodingType, "A3");
  EXPECT_EQ(header.codingDigitText, "3");
  EXPECT_EQ(nextByte, 0x99) << "the file is left at byte 81";
}

TEST_F(ReadHeaderTest, ValidityAndFieldsForEachHeader) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool valid;
    int16_t version;  // previous version is 7
    const char* method;
    const char* codingType;
  };
  // What stands in bytes 8 and up does not count: filled with 0xFF, they leave the header valid.
  Bytes reservedFull = HeaderOf({'Z', 'U', 'L', 2, 0, 0, 0, 4});
  std::fill(reservedFull.begin() + 8, reservedFull.end(), 0xFF);
  const Case cases[] = {
      {"version 1", HeaderOf({'Z', 'U', 'L', 1, 0, 0, 0, 5}), true, 1, "A", "A5"},
      {"method byte 7", HeaderOf({'Z', 'U', 'L', 2, 0, 7, 0, 2}), true, 2, "D", "A2"},
      {"reserved bytes set", reservedFull, true, 2, "A", "A4"},
      {"version 1 with any coding type", HeaderOf({'Z', 'U', 'L', 1, 0, 0, 3, 8}), true, 1, "A",
       "D8"},
      {"version 3", HeaderOf({'Z', 'U', 'L', 3, 0, 0, 0, 1}), false, 7, "A", "A1"},
      {"minor 1", HeaderOf({'Z', 'U', 'L', 2, 1, 1, 0, 1}), false, 2, "D", "A1"},
      {"other mark", HeaderOf({'Z', 'U', 'M', 2, 0, 0, 0, 1}), false, 2, "A", "A1"},
      {"lower-case mark", HeaderOf({'z', 'u', 'l', 2, 0, 0, 0, 1}), false, 2, "A", "A1"},
      // Version 2 decrypts with the variant its coding type names: a type
      // outside A1 to A9 names none.
      {"version 2, coding type B3", HeaderOf({'Z', 'U', 'L', 2, 0, 0, 1, 3}), false, 2, "A", "B3"},
  };
  for (const Case& c : cases) {
    // 7 shows whether a version was stored at all. Version 3 leaves it at 7, while a wrong minor
    // part or mark is refused with the 2 already stored.
    header.headerVersion = 7;
    EXPECT_EQ(Read(c.bytes), c.valid) << c.what;
    EXPECT_EQ(boxShown, !c.valid) << c.what;
    EXPECT_EQ(header.headerVersion, c.version) << c.what;
    // The fields are filled even when the header is refused: with minor 1, method D and coding
    // type A1 are still taken over.
    EXPECT_EQ(form.decryptionMethod, c.method) << c.what;
    EXPECT_EQ(header.headerCodingType, c.codingType) << c.what;
  }
}

TEST_F(ReadHeaderTest, LetterOrDigitOutOfRangeKeepsThePreviousOne) {
  ASSERT_TRUE(Read(HeaderOf({'Z', 'U', 'L', 2, 0, 0, 0, 3})));
  // Version 1, so the header is still one the program can decrypt.
  EXPECT_TRUE(Read(HeaderOf({'Z', 'U', 'L', 1, 0, 0, 12, 0})));
  // Digit 0 is out of range, so the digit text stays 3. Letter 12 is too, so the old A3 stays in
  // the letter's place and the kept digit is appended: A3 and 3 give A33.
  EXPECT_EQ(header.codingDigitText, "3");
  EXPECT_EQ(header.headerCodingType, "A33");
  // Digit 10 keeps the 3 as well and the text reads A3, yet the header is refused: validity does
  // not follow from the text left behind.
  EXPECT_FALSE(Read(HeaderOf({'Z', 'U', 'L', 2, 0, 0, 0, 10})));
  EXPECT_EQ(header.headerCodingType, "A3");
}

// The coding type a direct-entry file asks for comes from its own bytes:
// nothing of an earlier header can become the answer.
TEST_F(ReadHeaderTest, DirectEntryCodingTypeIsNeverAnEarlierOne) {
  ASSERT_TRUE(Read(HeaderOf({'Z', 'U', 'L', 2, 0, 0, 0, 3})));
  // With method byte 1, a part out of range adds nothing: letter 0 gives A and digit 0 gives no
  // digit. Version 1 does not make such a header valid, as it did with method byte 0.
  EXPECT_FALSE(Read(HeaderOf({'Z', 'U', 'L', 1, 0, 1, 0, 0})));
  EXPECT_TRUE(boxShown);
  EXPECT_EQ(header.headerCodingType, "A");
  // Now the letter is out of range, and just the digit 5 is left.
  EXPECT_FALSE(Read(HeaderOf({'Z', 'U', 'L', 1, 0, 1, 12, 5})));
  EXPECT_EQ(header.headerCodingType, "5");
}

TEST_F(ReadHeaderTest, ForeignFileBoxShowsUntilAKey) {
  // The hook runs while ReadHeader waits for the key, when the box is still on the screen. After
  // Read it is closed again, as the empty window list shows.
  terminal.SetBeforeKeyHook([&] {
    const Console& c = ui.console;
    EXPECT_EQ(test::ScreenRow(c, 5, 10, 10), "╔");
    EXPECT_EQ(test::ScreenRow(c, 20, 70, 70), "╝");
    EXPECT_NE(test::ScreenRow(c, 5, 10, 70).find("Falsche Datei"), std::string::npos);
    EXPECT_EQ(test::ScreenRow(c, 7, 12, 49), "Die zu entschlüsselnde Datei ist keine");
    EXPECT_EQ(test::ScreenRow(c, 8, 12, 51), "mit DOMAVEX 1.0 oder 2.01 verschlüsselte");
    EXPECT_EQ(test::ScreenRow(c, 9, 12, 57), "Datei und kann deshalb nicht dekodiert werden!");
    EXPECT_EQ(test::ScreenRow(c, 12, 12, 38), "Weiter mit beliebiger Taste");
    EXPECT_EQ(test::AttributeAt(c, 12, 7), 0x04);
  });
  EXPECT_FALSE(Read(HeaderOf({'X', 'U', 'L', 2, 0, 0, 0, 1})));
  EXPECT_TRUE(boxShown);
  EXPECT_EQ(terminal.BeepCount(), 1);
  EXPECT_TRUE(ui.windows.Empty());
}

// Too short to hold a header: foreign, not a run-time error.
TEST_F(ReadHeaderTest, ShortFileIsForeign) {
  for (const size_t size : {size_t{0}, size_t{3}, size_t{79}}) {
    Bytes bytes = HeaderOf({'Z', 'U', 'L', 2, 0, 0, 0, 3});
    bytes.resize(size);
    // At size 79 the mark and version 2 are there in full, but the 1 set here must stay: an
    // incomplete header does not change the version.
    header.headerVersion = 1;
    EXPECT_FALSE(Read(bytes)) << size;
    EXPECT_TRUE(boxShown) << size;
    EXPECT_EQ(header.headerVersion, 1) << size;
  }
}

}  // namespace
}  // namespace domavex
