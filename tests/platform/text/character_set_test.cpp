/*
 * Checks conversion between a named character set's bytes and the program's code page text, for
 * whole strings and for the first character of a byte run. Whole strings go through Encode and
 * Decode, where an empty optional means that the text or bytes were refused as a whole.
 * CharacterReader instead tells a character from bytes that are invalid or merely unfinished. Both
 * table-driven tests get their sets from one helper, which looks them up by name.
 */
#include "platform/text/character_set.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace domavex {
namespace {

// An unknown name is recorded as a failure without ending the test; UTF-8 then stands in so that
// the caller still has a set to work with.
CharacterSet SetNamed(const char* name) {
  const auto set = CharacterSet::Named(name);
  EXPECT_TRUE(set) << name;
  return set.value_or(CharacterSet::Utf8());
}

// A name goes to the file system in the set's bytes and comes back the
// same; what a set cannot spell, either way, is no name.
TEST(CharacterSet, TextsGoToTheSetsBytesAndBack) {
  struct Case {
    const char* set;
    Text text;
    std::optional<std::string> bytes;
  };
  const Case cases[] = {
      {"UTF-8", Text("Länge.txt"_cp), "L\xc3\xa4nge.txt"},
      {"ISO-8859-1", Text("Länge.txt"_cp), "L\xe4nge.txt"},
      {"ISO-8859-1", Text("Übergröße"_cp),
       "\xdc"
       "bergr\xf6\xdf"
       "e"},
      {"ISO-8859-1", Text("a\tb"), "a\tb"},  // control bytes as themselves
      {"ISO-8859-1", Text("╔═╗"_cp), std::nullopt},
      {"KOI8-R", Text("╔═╗"_cp), "\xa5\xa0\xa8"},
      {"KOI8-R", Text("ä"_cp), std::nullopt},
      {"EUC-JP", Text("α½"_cp), std::nullopt},  // ½: none there
      {"EUC-JP", Text("α"_cp), "\xa6\xc1"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.set) + " " + k.text);
    const CharacterSet set = SetNamed(k.set);
    EXPECT_EQ(set.Encode(k.text), k.bytes);
    // A row without bytes has nothing to decode, so only the refusal to encode is checked.
    if (k.bytes) {
      EXPECT_EQ(set.Decode(*k.bytes), k.text);
    }
  }
}

TEST(CharacterSet, BytesThatAreNotTheSetsOrLackedByTheCodePageAreNoText) {
  // One bad byte spoils the whole text: the valid "a" before it is not returned alone.
  EXPECT_EQ(SetNamed("UTF-8").Decode("a\xff"), std::nullopt);
  EXPECT_EQ(SetNamed("UTF-8").Decode("\xc1\x81"), std::nullopt);   // an overlong "A"
  EXPECT_EQ(SetNamed("ISO-8859-1").Decode("\xa4"), std::nullopt);  // ¤
  EXPECT_EQ(SetNamed("KOI8-R").Decode("\xc1"), std::nullopt);      // Cyrillic а
  EXPECT_EQ(SetNamed("EUC-JP").Decode("\xa6"), std::nullopt);      // cut short
  EXPECT_EQ(CharacterSet::Named("NO-SUCH-SET"), std::nullopt);
}

TEST(CharacterSet, TheCLocaleStandsForUtf8) {
  // The tests run under C.
  EXPECT_EQ(CharacterSet::OfLocale().Name(), "UTF-8");
}

TEST(CharacterReader, ReadsOneCharacterAtATime) {
  using Outcome = CharacterReader::Outcome;
  struct Case {
    const char* set;
    std::string bytes;
    Outcome outcome;
    size_t length;
    char32_t unicode;
  };
  // E2 94 could still become a character with one more byte, so it is incomplete; in E2 41 the
  // second byte cannot continue the sequence, so it is invalid.
  const Case cases[] = {
      {"UTF-8", "\xc3\xa4x", Outcome::Character, 2, U'ä'},
      {"UTF-8", "\xe2\x94", Outcome::Incomplete, 0, 0},
      {"UTF-8", "\xe2\x41", Outcome::Invalid, 0, 0},
      {"UTF-8", "\x80", Outcome::Invalid, 0, 0},
      {"ISO-8859-1", "\xe4\xf6", Outcome::Character, 1, U'ä'},
      {"KOI8-R", "\xa5", Outcome::Character, 1, U'╔'},
      {"EUC-JP", "\xa6", Outcome::Incomplete, 0, 0},
      {"EUC-JP", "\xa6\xc1", Outcome::Character, 2, U'α'},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.set) + " " + k.bytes);
    const auto read = CharacterReader(SetNamed(k.set)).First(k.bytes);
    EXPECT_EQ(read.outcome, k.outcome);
    // Length and character count only here; the zeros in the other rows are never compared.
    if (k.outcome == Outcome::Character) {
      EXPECT_EQ(read.length, k.length);
      EXPECT_EQ(read.unicode, k.unicode);
    }
  }
}

}  // namespace
}  // namespace domavex
