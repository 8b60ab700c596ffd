#include "platform/text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace domavex {
namespace {

// Where a character begins and ends, and what it is: only well-formed
// sequences are characters; anything else is U+FFFD, one byte at a time.
TEST(Utf8, OnlyWellFormedSequencesAreCharacters) {
  struct Case {
    const char* what;
    std::string bytes;
    size_t length;  // of the sequence at the start, 0 for none
    char32_t decoded;
  };
  const Case cases[] = {
      {"ASCII", "A", 1, U'A'},
      {"two bytes", "\xC3\xA4", 2, U'\u00E4'},
      {"three bytes", "\xE2\x82\xAC", 3, U'\u20AC'},
      {"four bytes", "\xF0\x9F\x98\x80", 4, U'\U0001F600'},
      {"the last character", "\xF4\x8F\xBF\xBF", 4, U'\U0010FFFF'},
      {"cut short", "\xC3", 0, U'\uFFFD'},
      {"broken off",
       "\xE2\x82"
       "A",
       0, U'\uFFFD'},
      {"a continuation byte", "\x80", 0, U'\uFFFD'},
      {"an overlong A", "\xC1\x81", 0, U'\uFFFD'},
      {"an overlong \u00C4 in three bytes", "\xE0\x83\x84", 0, U'\uFFFD'},
      {"an overlong four bytes", "\xF0\x8F\xBF\xBF", 0, U'\uFFFD'},
      {"a surrogate", "\xED\xA0\x80", 0, U'\uFFFD'},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0, U'\uFFFD'},
      {"no lead byte", "\xF5\x80\x80\x80", 0, U'\uFFFD'},
      {"never in UTF-8", "\xFF", 0, U'\uFFFD'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Utf8SequenceAt(c.bytes, 0), c.length);
    size_t pos = 0;
    EXPECT_EQ(DecodeUtf8(c.bytes, pos), c.decoded);
    EXPECT_EQ(pos, c.length == 0 ? 1 : c.length);
  }
}

TEST(Utf8, ASequenceIsReadWhereItBegins) {
  const std::string text = "a\xC3\xA4\xE2\x82\xAC";
  EXPECT_EQ(Utf8SequenceAt(text, 1), 2u);
  EXPECT_EQ(Utf8SequenceAt(text, 2), 0u) << "inside a sequence";
  EXPECT_EQ(Utf8SequenceAt(text, 3), 3u);
  size_t pos = 3;
  EXPECT_EQ(DecodeUtf8(text, pos), U'\u20AC');
  EXPECT_EQ(pos, text.size());
}

}  // namespace
}  // namespace domavex
