/*
 * Makes a folder with a random name for one test and removes it with the object, and writes, reads
 * and generates the bytes for its files. Removal first gives the owner all rights on each folder
 * inside, since remove_all could not empty a locked one.
 */
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

namespace domavex::test {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  std::random_device random;
  path_ = fs::temp_directory_path() /
          ("domavex-test-" + std::to_string(random()) + std::to_string(random()));
  fs::create_directories(path_);
  // Set outright, because the mode of a newly created folder depends on the process's umask.
  fs::permissions(path_, fs::perms(0755));
}

namespace {

// A folder its test left unwritable or unsearchable keeps its entries
// from its owner: each folder inside is made the owner's again first.
void MakeRemovable(const fs::path& folder) {
  std::error_code ignored;
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    // symlink_status does not follow links, so a link to a folder elsewhere is neither entered nor
    // changed.
    if (entry.symlink_status(ignored).type() == fs::file_type::directory) {
      MakeRemovable(entry.path());
    }
  }
}

}  // namespace

TempFolder::~TempFolder() {
  MakeRemovable(path_);
  std::error_code error;
  fs::remove_all(path_, error);
  if (error)
    ADD_FAILURE() << "cannot remove the test's folder " << path_ << ": " << error.message();
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes RandomBytes(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(count);
  // The same seed gives the same bytes again.
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

}  // namespace domavex::test
