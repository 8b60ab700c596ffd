// The one temporary folder of every test that makes files: created fresh
// under the system's temporary folder, gone with the object, whatever the
// test leaves in it and whatever modes it gives its folders; a folder that
// cannot be removed fails the test. Files of bytes to put there and read
// back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/text/cp437.h"

namespace domavex::test {

class TempFolder {
 public:
  TempFolder();  // rwxr-xr-x, so that a test run as another user gets in
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path Path(const std::string& name) const { return path_ / name; }
  // The same path as a name typed into the form (plain ASCII here).
  Text Name(const std::string& name) const { return Path(name).string(); }

 private:
  std::filesystem::path path_;
};

using Bytes = std::vector<uint8_t>;

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes);
Bytes ReadBytes(const std::filesystem::path& path);
Bytes RandomBytes(size_t count, uint32_t seed);

}  // namespace domavex::test
