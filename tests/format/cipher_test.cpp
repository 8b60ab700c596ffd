/*
 * Checks the cipher against fixed vectors, against itself and against its block form. A variant
 * from 1 to 9 picks one key byte; encrypting adds it to the source and decrypting subtracts it,
 * both modulo 256. The vectors settle the byte functions, which then serve as the yardstick for
 * the block functions that work in place. A variant without a key must change nothing.
 */
#include "format/cipher.h"

#include <gtest/gtest.h>

#include <vector>

namespace domavex {
namespace {

// The keys are part of the file format: files written by one build must
// decrypt under every other.
TEST(CipherKeys, ArePinned) {
  const std::array<uint8_t, 9> expected = {0x17, 0x5B, 0x2E, 0xA3, 0x71, 0xC9, 0x3D, 0xE4, 0x8F};
  EXPECT_EQ(CipherKeys, expected);
}

TEST(ByteCipher, KnownVectors) {
  struct Case {
    int16_t variant;
    uint8_t source;
    uint8_t encrypted;
    uint8_t decrypted;
  };
  // Variant 4 has key 0xA3: 0x80 + 0xA3 = 0x123 keeps 0x23, and 0x80 - 0xA3 wraps to 0xDD. Both
  // results start from the same source, so the last column does not undo the one before it.
  const Case cases[] = {
      {1, 0x00, 0x17, 0xE9}, {1, 0xFF, 0x16, 0xE8}, {4, 0x00, 0xA3, 0x5D},
      {4, 0x80, 0x23, 0xDD}, {9, 0xFF, 0x8E, 0x70}, {6, 0x37, 0x00, 0x6E},
  };
  for (const Case& c : cases) {
    uint8_t result = 0;
    EncryptByte(c.source, result, c.variant);
    EXPECT_EQ(result, c.encrypted) << "variant " << c.variant << " source " << int(c.source);
    DecryptByte(c.source, result, c.variant);
    EXPECT_EQ(result, c.decrypted) << "variant " << c.variant << " source " << int(c.source);
  }
}

TEST(ByteCipher, EveryVariantAndByteRoundTripsBothWays) {
  for (int16_t v = 1; v <= 9; ++v) {
    const uint8_t key = CipherKeys[static_cast<size_t>(v - 1)];
    uint8_t r = 0;
    // 255 and 0 are the ends where the carry or borrow must be dropped: 255 + key leaves key - 1,
    // and 0 - key leaves 256 - key.
    EncryptByte(255, r, v);
    EXPECT_EQ(r, static_cast<uint8_t>(key - 1));
    DecryptByte(0, r, v);
    EXPECT_EQ(r, static_cast<uint8_t>(256 - key));
    for (int b = 0; b < 256; ++b) {
      const auto source = static_cast<uint8_t>(b);
      uint8_t encrypted = 0, back = 0, decrypted = 0, again = 0;
      EncryptByte(source, encrypted, v);
      DecryptByte(encrypted, back, v);
      DecryptByte(source, decrypted, v);
      EncryptByte(decrypted, again, v);
      EXPECT_EQ(back, source);
      EXPECT_EQ(again, source);
      EXPECT_NE(encrypted, source) << "fixed point, variant " << v;
    }
  }
}

// As the key is simply added, two variants agree on a byte only if their keys are equal, so this
// demands nine different keys.
TEST(ByteCipher, NoTwoVariantsAgreeOnAnyByte) {
  for (int b = 0; b < 256; ++b) {
    for (int16_t v = 1; v <= 9; ++v) {
      for (int16_t w = static_cast<int16_t>(v + 1); w <= 9; ++w) {
        uint8_t rv = 0, rw = 0;
        EncryptByte(static_cast<uint8_t>(b), rv, v);
        EncryptByte(static_cast<uint8_t>(b), rw, w);
        EXPECT_NE(rv, rw) << "variants " << v << " and " << w << " byte " << b;
      }
    }
  }
}

TEST(ByteCipher, VariantWithoutKeyLeavesResultAndBlock) {
  for (const int16_t v : {int16_t{0}, int16_t{10}, int16_t{-1}}) {
    uint8_t result = 0x42;
    EncryptByte(7, result, v);
    DecryptByte(7, result, v);
    EXPECT_EQ(result, 0x42);
    std::vector<uint8_t> block = {1, 2, 3};
    EncryptBlock(block.data(), block.size(), v);
    DecryptBlock(block.data(), block.size(), v);
    EXPECT_EQ(block, (std::vector<uint8_t>{1, 2, 3}));
  }
}

// The block functions are what the run uses; odd lengths and offsets reach
// the loop's unvectorised head and tail.
TEST(BlockCipher, AgreesWithTheByteFunctions) {
  std::vector<uint8_t> all(1000 + 3);
  // The i / 256 moves the pattern on by one every 256 bytes, so that neighbouring chunks of that
  // size differ.
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(i * 7 + i / 256);
  for (int16_t v = 1; v <= 9; ++v) {
    for (const size_t offset : {size_t{0}, size_t{3}}) {
      std::vector<uint8_t> encrypted = all, decrypted = all;
      EncryptBlock(encrypted.data() + offset, all.size() - offset, v);
      DecryptBlock(decrypted.data() + offset, all.size() - offset, v);
      for (size_t i = 0; i < all.size(); ++i) {
        uint8_t e = all[i], d = all[i];
        // Bytes before the offset lie outside the block and must stay as they were.
        if (i >= offset) {
          EncryptByte(all[i], e, v);
          DecryptByte(all[i], d, v);
        }
        ASSERT_EQ(encrypted[i], e) << "variant " << v << " index " << i;
        ASSERT_EQ(decrypted[i], d) << "variant " << v << " index " << i;
      }
    }
  }
}

}  // namespace
}  // namespace domavex
