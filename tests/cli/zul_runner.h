// Runs the real zul in a folder of its own, with a given standard input,
// and keeps what it wrote to standard output and standard error.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace domavex::test {

struct ZulResult {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

struct ZulRun {
  std::vector<std::string> args;
  std::optional<std::string> input;  // standard input; /dev/null when none
  bool asNobody = false;             // run as user nobody (from root only)
};

ZulResult RunZul(const std::filesystem::path& folder, const ZulRun& run);

void WriteWhole(const std::filesystem::path& path, const std::string& bytes);
std::string ReadWhole(const std::filesystem::path& path);
// The names in a folder, sorted, for "nothing else was left there".
std::vector<std::string> NamesIn(const std::filesystem::path& folder);

// The bytes a zul file holds for plain: header for method and coding
// digit (letter A), then the plain bytes under that digit's key.
std::string Encrypted(const std::string& plain, uint8_t version, uint8_t method, uint8_t digit,
                      int16_t variant);

}  // namespace domavex::test
