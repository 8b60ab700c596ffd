// Names in zul's messages: as they are where that is safe, otherwise in
// the quoting a shell reads back as the same name.
#include "zul/name_quoting.h"

#include <gtest/gtest.h>

namespace domavex::zul {
namespace {

TEST(NameQuoting, ControlCharactersAndBrokenUtf8AreQuotedAsAShellReadsThem) {
  struct Case {
    std::string name;
    std::string whereNeeded;
    std::string always;
  };
  const Case cases[] = {
      {"bericht.txt", "bericht.txt", "'bericht.txt'"},
      {"mit Leer zeichen", "mit Leer zeichen", "'mit Leer zeichen'"},
      {"grün.txt", "grün.txt", "'grün.txt'"},
      {"it's", "it's", "'it'\\''s'"},
      {"", "''", "''"},
      {"e\033[31mred", "'e'$'\\033''[31mred'", "'e'$'\\033''[31mred'"},
      {"a\nb", "'a'$'\\n''b'", "'a'$'\\n''b'"},
      {"\t\x7f"
       "x\r",
       "$'\\t\\177''x'$'\\r'", "$'\\t\\177''x'$'\\r'"},
      {"it's\n", "'it'\\''s'$'\\n'", "'it'\\''s'$'\\n'"},
      {"\xc2\x9b"
       "2J",
       "$'\\302\\233''2J'", "$'\\302\\233''2J'"},      // C1 CSI in UTF-8
      {"\xc2\x9f", "$'\\302\\237'", "$'\\302\\237'"},  // the last C1 control
      {"\xc2\xa0", "\xc2\xa0", "'\xc2\xa0'"},          // the first character after them
      {"\xff"
       "x",
       "$'\\377''x'", "$'\\377''x'"},                                // no UTF-8
      {"\xe2\x82", "$'\\342\\202'", "$'\\342\\202'"},                // cut short
      {"\xed\xa0\x80", "$'\\355\\240\\200'", "$'\\355\\240\\200'"},  // a surrogate
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Quoted(c.name), c.whereNeeded) << c.name;
    EXPECT_EQ(Quoted(c.name, Quoting::Always), c.always) << c.name;
  }
}

// An option or a value in the quotation marks of the language (English
// here), unless a terminal could act on it.
TEST(NameQuoting, ValuesStandInTheLanguagesQuotesUnlessATerminalCouldActOnThem) {
  struct Case {
    std::string value;
    std::string shown;
  };
  const Case cases[] = {
      {"-x", "'-x'"},       {"", "''"}, {"grün", "'grün'"}, {"z\0339", "'z'$'\\033''9'"},
      {"\xff", "$'\\377'"},
  };
  for (const Case& c : cases) EXPECT_EQ(QuotedValue(c.value), c.shown) << c.value;
}

TEST(NameQuoting, TheStandardStreamsAreNamed) {
  EXPECT_EQ(SourceName("-"), "standard input");
  EXPECT_EQ(TargetName("-"), "standard output");
  EXPECT_EQ(SourceName("a\nb"), "'a'$'\\n''b'");
  EXPECT_EQ(TargetName("./-"), "./-");
}

}  // namespace
}  // namespace domavex::zul
