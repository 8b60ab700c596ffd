#include "platform/messages/messages.h"

#include <gtest/gtest.h>
#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/temp_folder.h"

namespace domavex {
namespace {

namespace fs = std::filesystem;

TEST(FilledIn, EachDirectiveTakesItsValue) {
  struct Case {
    const char* format;
    std::vector<std::string_view> values;
    std::string expected;
  } cases[] = {
      {"no directive", {}, "no directive"},
      {"%s: %s", {"a.txt", "gone"}, "a.txt: gone"},
      {"%2$s, then %1$s", {"first", "second"}, "second, then first"},
      {"%1$s and %1$s again", {"x"}, "x and x again"},
      {"100%% of %s", {"it"}, "100% of it"},
      {"a value with %s in it", {"%s and %%"}, "a value with %s and %% in it"},
      // What msgfmt's check keeps out of a catalogue is copied as it stands.
      {"%d and %", {"unused"}, "%d and %"},
      {"%s and %s", {"one"}, "one and "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FilledIn(c.format, c.values), c.expected) << c.format;
  }
  // Without a catalogue the English text is filled in.
  EXPECT_EQ(TranslatedFormat("%s: %s", std::string("a.txt"), "gone"), "a.txt: gone");
}

TEST(CatalogueFolder, BesideTheProgramInABuildFolderElseTheInstalledTree) {
  test::TempFolder build;
  fs::create_directory(build.Path("locale"));
  EXPECT_EQ(CatalogueFolder(build.Path().string()), build.Path("locale").string());

  // An installed bin/ holds the locale program, a file: not the catalogues.
  test::TempFolder bin;
  std::ofstream(bin.Path("locale")) << "#!/bin/sh\n";
  EXPECT_EQ(CatalogueFolder(bin.Path().string()),
            bin.Path().string() + "/" DOMAVEX_LOCALE_FROM_BINDIR);
  EXPECT_EQ(std::string(DOMAVEX_LOCALE_FROM_BINDIR), "../share/locale");

  EXPECT_EQ(CatalogueFolder(""), "");
}

// The whole environment of the locale as a German user's shell sets it.
class GermanUser : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path locales = DOMAVEX_TEST_LOCALES;
    if (!fs::is_directory(locales / "de_DE.UTF-8")) {
      std::ifstream why(locales / "missing");
      std::string reason;
      std::getline(why, reason);
      GTEST_SKIP() << (reason.empty() ? "the tests' German locale is not built" : reason);
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LC_NUMERIC", "LANGUAGE"}) {
      ::unsetenv(name);
    }
    ::setenv("LOCPATH", locales.c_str(), 1);
    ::setenv("LANG", "de_DE.UTF-8", 1);
    ::setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
  }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(GermanUser, MessagesFollowTheLocaleAndNothingElseDoes) {
  SetUpMessages();
  EXPECT_STREQ(std::setlocale(LC_MESSAGES, nullptr), "de_DE.UTF-8");
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "de_DE.UTF-8");
  // A German LC_NUMERIC would print 1,5 MiB and read numbers otherwise.
  for (const int category : {LC_NUMERIC, LC_COLLATE, LC_TIME, LC_MONETARY}) {
    EXPECT_STREQ(std::setlocale(category, nullptr), "C") << category;
  }
  EXPECT_STREQ(std::localeconv()->decimal_point, ".");
}

TEST_F(GermanUser, TheBuildFoldersCatalogueTranslatesAndTheEmptyTextStaysEmpty) {
  const fs::path catalogues = fs::path(DOMAVEX_BUILD_DIR) / "locale";
  if (!fs::exists(catalogues / "de/LC_MESSAGES/domavex.mo")) {
    GTEST_SKIP() << "no catalogue in the build folder (built without msgfmt)";
  }
  SetUpMessages();
  bindtextdomain(kMessageDomain, catalogues.c_str());
  EXPECT_STREQ(Translated("Try 'zul --help' for more information."),
               "Weitere Informationen erhalten Sie mit „zul --help“.");
  EXPECT_STREQ(Translated("a text the catalogue lacks"), "a text the catalogue lacks");
  // gettext's answer for it would be the catalogue's header.
  EXPECT_STREQ(Translated(""), "");
}

// Where a number meets a noun, the number chooses the noun's form; an
// option or a value stands between the language's own quotation marks.
// English under the C locale, where the catalogue is not asked.
TEST_F(GermanUser, CountsChooseTheirFormsAndValuesTheirQuotationMarks) {
  const fs::path catalogues = fs::path(DOMAVEX_BUILD_DIR) / "locale";
  if (!fs::exists(catalogues / "de/LC_MESSAGES/domavex.mo")) {
    GTEST_SKIP() << "no catalogue in the build folder (built without msgfmt)";
  }
  SetUpMessages();
  bindtextdomain(kMessageDomain, catalogues.c_str());
  struct Case {
    const char* messages;  // the locale of LC_MESSAGES
    uint64_t files;
    std::string line;
    std::string quoted;
  };
  const Case cases[] = {
      {"de_DE.UTF-8", 0, "0 von 0 Dateien", "„-x“"},
      {"de_DE.UTF-8", 1, "0 von 1 Datei", "„-x“"},
      {"de_DE.UTF-8", 2, "0 von 2 Dateien", "„-x“"},
      {"de_DE.UTF-8", 21, "0 von 21 Dateien", "„-x“"},
      {"C", 0, "0 of 0 files", "'-x'"},
      {"C", 1, "0 of 1 file", "'-x'"},
      {"C", 2, "0 of 2 files", "'-x'"},
      {"C", 21, "0 of 21 files", "'-x'"},
  };
  for (const Case& c : cases) {
    ASSERT_NE(std::setlocale(LC_MESSAGES, c.messages), nullptr) << c.messages;
    EXPECT_EQ(TranslatedCountFormat("%s of %s file", "%s of %s files", c.files, "0",
                                    std::to_string(c.files)),
              c.line)
        << c.messages << " " << c.files;
    EXPECT_EQ(InQuotes("-x"), c.quoted) << c.messages;
  }
}

}  // namespace
}  // namespace domavex
