#include "platform/text/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace domavex {
namespace {

// Octal escapes, as a hexadecimal one would run on into the letter after it.
static_assert("Größe ╔═╗"_cp == "Gr\224\341e \311\315\273", "literals convert at compile time");

TEST(Cp437, ScreenAndFileNameSpellingsInUtf8) {
  struct Case {
    Text cp437;
    std::string screen;    // control bytes as their glyphs
    std::string fileName;  // control bytes as they are
  };
  const Case cases[] = {
      {"Gr\224\341e", "Größe", "Größe"},
      {"\xC9\xCD\xBB\xB3", "╔═╗│", "╔═╗│"},
      {"a\x01\x7F", "a☺⌂", "a\x01\x7F"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUtf8(c.cp437), c.screen) << c.screen;
    EXPECT_EQ(Cp437ToUtf8(c.cp437, true), c.fileName) << c.screen;
    EXPECT_EQ(Utf8ToCp437(c.fileName), c.cp437) << c.screen;
  }
}

TEST(Cp437, WhatTheCodePageLacksBecomesAQuestionMark) {
  EXPECT_EQ(Utf8ToCp437("5 €"), "5 ?");
  EXPECT_EQ(Utf8ToCp437("\xC3"), "?") << "a sequence cut short";
  EXPECT_EQ(Utf8ToCp437("\377a"), "?a") << "no UTF-8 lead byte";
}

}  // namespace
}  // namespace domavex
