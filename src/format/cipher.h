// The additive byte cipher: nine variants, each adding its own key to
// every byte. The coding type "A1" to "A9" names the variant (see
// coding_type.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace domavex {

// Part of the file format: files encrypted under these keys decrypt only
// under the same keys.
extern const std::array<uint8_t, 9> CipherKeys;

// A variant outside 1 to 9 leaves result unchanged.
void EncryptByte(const uint8_t& source, uint8_t& result, int16_t variant);
void DecryptByte(const uint8_t& source, uint8_t& result, int16_t variant);
// The same for a whole block, in place.
void EncryptBlock(uint8_t* bytes, size_t count, int16_t variant);
void DecryptBlock(uint8_t* bytes, size_t count, int16_t variant);
// One of the two, as a conversion's direction says.
void ConvertBlock(uint8_t* bytes, size_t count, int16_t variant, bool encrypting);

}  // namespace domavex
