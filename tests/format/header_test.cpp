/*
 * Checks both directions of the file header: filling it in for a new file and judging one that was
 * read. The first eight bytes carry the mark, the version and its minor number, the method, the
 * letter counted from A = 0 and the digit. Judging depends on version and method together, so the
 * same coding type can pass in one version and fail in another.
 */
#include "format/header.h"

#include <gtest/gtest.h>

namespace domavex {
namespace {

// Bytes not given stay zero. The copy has no bounds check, so the list must not be longer than the
// header.
HeaderBytes HeaderOf(std::initializer_list<uint8_t> first8) {
  HeaderBytes bytes{};
  std::copy(first8.begin(), first8.end(), bytes.begin());
  return bytes;
}

TEST(FillHeader, WritesMarkVersionMethodAndCodingType) {
  struct Case {
    bool directEntry;
    const char* codingType;
    HeaderBytes expected;
  };
  // The whole array is compared, so these cases also show that the bytes after the digit stay
  // zero. J is the tenth letter and is stored as 9.
  const Case cases[] = {
      {false, "A3", HeaderOf({'Z', 'U', 'L', 2, 0, 0, 0, 3})},
      {true, "A9", HeaderOf({'Z', 'U', 'L', 2, 0, 1, 0, 9})},
      {false, "J1", HeaderOf({'Z', 'U', 'L', 2, 0, 0, 9, 1})},
  };
  for (const Case& c : cases) {
    HeaderBytes bytes{};
    FillHeader(bytes, c.directEntry, c.codingType);
    EXPECT_EQ(bytes, c.expected) << c.codingType;
  }
}

TEST(FillHeader, LeavesTheReservedBytesAndAnUnknownLetterAlone) {
  HeaderBytes bytes{};
  // A fill other than zero makes an untouched byte tell itself apart from one written as 0.
  bytes.fill(0x55);
  FillHeader(bytes, false, "Z2");
  EXPECT_EQ(bytes[kLetterByte], 0x55) << "no coding letter: byte 7 as it was";
  EXPECT_EQ(bytes[kDigitByte], 2);
  EXPECT_EQ(bytes[8], 0x55);
  EXPECT_EQ(bytes[79], 0x55);
}

TEST(JudgeHeader, GivesTheReasonForEachHeader) {
  struct Case {
    const char* what;
    HeaderBytes bytes;
    size_t count;
    HeaderFault fault;
  };
  // Apart from the empty header, each faulty case breaks one rule. The empty one is all zeros and
  // lacks the mark too, so it shows that the length is judged first. Method 7 with letter 10 shows
  // that direct entry is not limited to the value 1.
  const Case cases[] = {
      {"version 2, A3", HeaderOf({'Z', 'U', 'L', 2, 0, 0, 0, 3}), 80, HeaderFault::None},
      {"version 2, direct A9", HeaderOf({'Z', 'U', 'L', 2, 0, 1, 0, 9}), 80, HeaderFault::None},
      {"version 1, any automatic type", HeaderOf({'Z', 'U', 'L', 1, 0, 0, 12, 0}), 80,
       HeaderFault::None},
      {"79 bytes", HeaderOf({'Z', 'U', 'L', 2, 0, 0, 0, 3}), 79, HeaderFault::TooShort},
      {"empty", HeaderOf({}), 0, HeaderFault::TooShort},
      {"other mark", HeaderOf({'Z', 'U', 'M', 2, 0, 0, 0, 1}), 80, HeaderFault::WrongMark},
      {"version 3", HeaderOf({'Z', 'U', 'L', 3, 0, 0, 0, 1}), 80, HeaderFault::UnknownVersion},
      {"minor 1", HeaderOf({'Z', 'U', 'L', 2, 1, 0, 0, 1}), 80, HeaderFault::UnknownMinorVersion},
      {"version 2, B3", HeaderOf({'Z', 'U', 'L', 2, 0, 0, 1, 3}), 80,
       HeaderFault::CodingTypeNotDecryptable},
      {"version 2, digit 0", HeaderOf({'Z', 'U', 'L', 2, 0, 0, 0, 0}), 80,
       HeaderFault::CodingTypeNotDecryptable},
      // Direct entry asks for a coding type no entry can equal.
      {"version 1, direct, digit 0", HeaderOf({'Z', 'U', 'L', 1, 0, 1, 0, 0}), 80,
       HeaderFault::DirectEntryCodingTypeOutOfRange},
      {"version 1, direct, digit 10", HeaderOf({'Z', 'U', 'L', 1, 0, 1, 0, 10}), 80,
       HeaderFault::DirectEntryCodingTypeOutOfRange},
      {"version 1, direct, letter 10", HeaderOf({'Z', 'U', 'L', 1, 0, 7, 10, 3}), 80,
       HeaderFault::DirectEntryCodingTypeOutOfRange},
      {"version 1, direct, J9", HeaderOf({'Z', 'U', 'L', 1, 0, 1, 9, 9}), 80, HeaderFault::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JudgeHeader(c.bytes.data(), c.count), c.fault) << c.what;
  }
}

}  // namespace
}  // namespace domavex
