/*
 * Adds one of nine keys to bytes modulo 256, or subtracts it again. The byte pair and the block
 * pair give equal results, and ConvertBlock picks the direction for a block. Both pairs test the
 * variant before the key table is read.
 */
#include "format/cipher.h"

namespace domavex {

const std::array<uint8_t, 9> CipherKeys = {0x17, 0x5B, 0x2E, 0xA3, 0x71, 0xC9, 0x3D, 0xE4, 0x8F};

namespace {
bool IsVariant(int16_t variant) { return variant >= 1 && variant <= 9; }
// Call only after IsVariant: variant 0 would index outside the table.
uint8_t Key(int16_t variant) { return CipherKeys[static_cast<size_t>(variant - 1)]; }

// Written as a plain loop over bytes with a constant addend, which the
// compiler turns into vector adds.
void AddToBlock(uint8_t* __restrict bytes, size_t count, uint8_t addend) {
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(bytes[i] + addend);
}
}  // namespace

void EncryptByte(const uint8_t& source, uint8_t& result, int16_t variant) {
  if (IsVariant(variant)) result = static_cast<uint8_t>((source + Key(variant)) % 256);
}

void DecryptByte(const uint8_t& source, uint8_t& result, int16_t variant) {
  if (IsVariant(variant)) result = static_cast<uint8_t>((source - Key(variant) + 256) % 256);
}

void EncryptBlock(uint8_t* bytes, size_t count, int16_t variant) {
  if (IsVariant(variant)) AddToBlock(bytes, count, Key(variant));
}

void DecryptBlock(uint8_t* bytes, size_t count, int16_t variant) {
  // Adding 256 minus the key subtracts it modulo 256: for variant 1, 256 - 23 = 233 takes 28 to
  // 261, kept as 5.
  if (IsVariant(variant)) AddToBlock(bytes, count, static_cast<uint8_t>(256 - Key(variant)));
}

void ConvertBlock(uint8_t* bytes, size_t count, int16_t variant, bool encrypting) {
  if (encrypting) {
    EncryptBlock(bytes, count, variant);
  } else {
    DecryptBlock(bytes, count, variant);
  }
}

}  // namespace domavex
