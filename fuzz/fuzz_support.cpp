/*
 * Puts fuzz inputs on disk and checks outcomes, with a failed set-up step ending in an abort just
 * as a broken rule does.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace domavex::fuzz {

const std::string& ScratchDirectory() {
  static const std::string directory = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "domavex-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    // mkdtemp has replaced the X's in place, so pattern now holds the real name.
    return pattern;
  }();
  return directory;
}

void WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // A failed open leaves the stream bad too, so this check covers it as well.
  Require(out.good(), "cannot write a scratch file");
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  WriteBytes(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void Require(bool condition, const char* message) {
  if (condition) return;
  std::fprintf(stderr, "broken rule: %s\n", message);
  std::abort();
}

}  // namespace domavex::fuzz
