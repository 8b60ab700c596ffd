/*
 * Checks that only the exact two-character texts A1 to A9 pass as coding types, and that an
 * accepted text selects its digit as the cipher variant.
 */
#include "form/session/coding_types.h"

#include <gtest/gtest.h>

namespace domavex {
namespace {

TEST(CodingTypes, OnlyA1ToA9AreAllowedExactly) {
  AllowedCodingTypes table;
  FillAllowedCodingTypes(table);
  struct Case {
    const char* text;
    bool allowed;
  };
  const Case cases[] = {
      {"A1", true},  {"A5", true},  {"A9", true},  {"A0", false}, {"B1", false},  {"AA", false},
      {"1A", false}, {" 3", false}, {"  ", false}, {"a1", false}, {"A1 ", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsAllowedCodingType(table, c.text), c.allowed) << '"' << c.text << '"';
  EXPECT_EQ(table[9], "");
}

TEST(CodingTypes, SelectKeepsTheVariantForOtherTexts) {
  struct Case {
    const char* text;
    int16_t before;
    int16_t expected;
  };
  // An accepted text replaces the variant, so "A7" turns 3 into 7; a refused one hands back the
  // number passed in, so "a7" leaves 4.
  const Case cases[] = {
      {"A1", 0, 1}, {"A7", 3, 7}, {"A9", 9, 9}, {"B1", 0, 0},
      {"a7", 4, 4}, {"  ", 6, 6}, {"A0", 2, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SelectCipherVariant(c.before, c.text), c.expected) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace domavex
