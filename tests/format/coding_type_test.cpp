/*
 * Checks how coding types such as "A4" are parsed and which cipher variant they lead to. Parsing
 * accepts more than encrypting does: J5 is a valid type, but only A1 to A9 carry a key. For an
 * existing file the header's type or the typed one is chosen first, then turned into a variant,
 * and the file's version has the last word.
 */
#include "format/coding_type.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace domavex {
namespace {

TEST(CodingType, ParsesALetterAToJInEitherCaseAndADigit1To9) {
  struct Case {
    const char* given;
    std::optional<Text> parsed;
  };
  const Case cases[] = {
      {"A1", "A1"},          {"a9", "A9"},         {"j5", "J5"},         {"J1", "J1"},
      {"K1", std::nullopt},  {"A0", std::nullopt}, {"1A", std::nullopt}, {"A", std::nullopt},
      {"A12", std::nullopt}, {"", std::nullopt},   {" 1", std::nullopt}, {"@1", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseCodingType(c.given), c.parsed) << '"' << c.given << '"';
}

// zul parses -t under the user's character set: the same there.
TEST(CodingType, ParsesTheSameUnderATurkishCaseMapping) {
  const std::filesystem::path locales = DOMAVEX_TEST_LOCALES;
  if (!std::filesystem::is_directory(locales / "tr_TR.UTF-8")) {
    GTEST_SKIP() << "the tests' tr_TR.UTF-8 is not built (see " << (locales / "missing") << ")";
  }
  ::setenv("LOCPATH", locales.c_str(), 1);
  // LOCPATH must be set before this call, because the C library looks there when it loads the
  // locale.
  ASSERT_NE(std::setlocale(LC_CTYPE, "tr_TR.UTF-8"), nullptr);
  EXPECT_EQ(ParseCodingType("i1"), "I1");
  EXPECT_EQ(ParseCodingType("a3"), "A3");
  std::setlocale(LC_CTYPE, "C");
}

TEST(CodingType, OnlyA1ToA9EncryptEachWithItsDigitsVariant) {
  for (int16_t variant = 1; variant <= kVariantCount; ++variant) {
    const Text type = EncryptingCodingType(variant);
    EXPECT_EQ(type, "A" + std::to_string(variant));
    EXPECT_EQ(EncryptingVariant(type), variant) << type;
  }
  // Unlike the parser, this lookup takes no small letter: "a1" has no variant until it has been
  // parsed into "A1".
  for (const char* other : {"B1", "J9", "A0", "a1", "A", "A10", "", " 1"}) {
    EXPECT_EQ(EncryptingVariant(other), std::nullopt) << '"' << other << '"';
  }
}

// Version 1 files open with A1's key whatever they name; otherwise the
// method says whose coding type opens the file.
TEST(CodingType, TheKeyThatOpensAFile) {
  struct Case {
    int version;
    bool directEntry;
    int16_t expected;  // header "A4", typed "A7"
  };
  const Case cases[] = {{1, false, 1}, {1, true, 1}, {2, false, 4}, {2, true, 7}};
  for (const Case& c : cases) {
    // The header says 4 and the typed type 7, so the result shows which one was used; 1 can only
    // come from the version 1 rule.
    const auto opening = OpeningCodingType(c.directEntry, "A4", "A7");
    EXPECT_EQ(DecryptingVariant(c.version, EncryptingVariant(opening).value_or(0)), c.expected)
        << "version " << c.version << (c.directEntry ? " direct entry" : " automatic");
    EXPECT_EQ(OpensWithFirstKey(c.version), c.version == 1);
  }
}

}  // namespace
}  // namespace domavex
