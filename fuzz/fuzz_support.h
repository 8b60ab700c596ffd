// What the fuzz targets share: a scratch directory of their own, files
// written into it, and a check that reports a broken rule and aborts so
// that libFuzzer keeps the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace domavex::fuzz {

// A directory under the system's temporary one, made once per process.
const std::string& ScratchDirectory();

void WriteBytes(const std::string& path, const uint8_t* data, size_t size);
void WriteBytes(const std::string& path, std::string_view bytes);

// Aborts with the message when the condition does not hold.
void Require(bool condition, const char* message);

}  // namespace domavex::fuzz
