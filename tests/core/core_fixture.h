// Shared helpers of the core tests: a temporary directory that goes away
// with the test, whole-file reads and writes, and rows of the screen the
// terminal last presented.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/scripted_terminal.h"

namespace domavex::test {

using Bytes = std::vector<uint8_t>;

class TempDir {
 public:
  TempDir() {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() /
            ("domavex-core-" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directory(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::filesystem::path Path(const std::string& name) const { return path_ / name; }
  // The same path as a name typed into the form (plain ASCII here).
  Text Name(const std::string& name) const { return Path(name).string(); }

 private:
  std::filesystem::path path_;
};

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Bytes RandomBytes(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(count);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// Row and columns are 1-based screen positions, as in support/screen.h.
inline std::string PresentedRow(const ScriptedTerminal& terminal, int row, int from, int to) {
  std::string text;
  for (int column = from; column <= to; ++column) {
    const Cell& cell =
        terminal.PresentedCells()[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)];
    AppendUtf8(text, kCp437ToUnicode[cell.character]);
  }
  return text;
}

}  // namespace domavex::test
