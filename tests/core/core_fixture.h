// Shared helpers of the core tests: a temporary directory that goes away
// with the test, whole-file reads and writes, and rows of the screen the
// terminal last presented.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/cp437.h"
#include "platform/terminal/scripted_terminal.h"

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
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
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

// A terminal that is not the program's own: a device whose reads wait.
class OtherTerminal {
 public:
  OtherTerminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY)) {
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0)
      name_ = ::ptsname(master_);
  }
  ~OtherTerminal() {
    if (master_ >= 0) ::close(master_);
  }
  OtherTerminal(const OtherTerminal&) = delete;
  OtherTerminal& operator=(const OtherTerminal&) = delete;
  const std::string& Name() const { return name_; }
  // A line typed there; the terminal hands it out at its end.
  void Type(std::string_view line) const {
    ASSERT_EQ(::write(master_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }

 private:
  int master_;
  std::string name_;
};

}  // namespace domavex::test
