/*
 * Builds a small folder of source files and checks it after a run that may have been cut off at
 * any point. MakeBatchTree and the check must be given the same replacing value, since it decides
 * whether "alt" is accepted as a target. Source and complete target may both be there, so the two
 * counts can add up to more than kBatchFiles.
 */
#include "batch_tree.h"

#include <gtest/gtest.h>

#include "zul_runner.h"

namespace domavex::test {

namespace fs = std::filesystem;

// The sizes run from 8 bytes for file 0 to 13 for file 5, so no two files are alike.
std::string BatchPlain(int i) { return "Inhalt " + std::string(static_cast<size_t>(i) + 1, 'x'); }

void MakeBatchTree(const fs::path& tree, bool replacing) {
  fs::remove_all(tree);
  fs::create_directory(tree);
  for (int i = 0; i < kBatchFiles; ++i) {
    const fs::path name = tree / ("f" + std::to_string(i));
    WriteWhole(name, BatchPlain(i));
    if (replacing) WriteWhole(name.string() + ".zul", "alt");
  }
}

std::pair<int, int> ExpectEachSourceOrItsTarget(const fs::path& tree, bool replacing) {
  int sources = 0;
  int targets = 0;
  for (int i = 0; i < kBatchFiles; ++i) {
    const fs::path source = tree / ("f" + std::to_string(i));
    const fs::path target = tree / ("f" + std::to_string(i) + ".zul");
    const std::string complete = Encrypted(BatchPlain(i), 2, 0, 1, 1);
    const bool sourceThere = fs::exists(source);
    if (sourceThere) {
      EXPECT_EQ(ReadWhole(source), BatchPlain(i)) << i;
      ++sources;
    }
    if (fs::exists(target)) {
      const std::string bytes = ReadWhole(target);
      if (bytes == complete) ++targets;
      EXPECT_TRUE(bytes == complete || (replacing && bytes == "alt"))
          << i << ": neither the old target nor the complete new one";
    }
    EXPECT_TRUE(sourceThere || (fs::exists(target) && ReadWhole(target) == complete))
        << i << ": gone without its complete target";
  }
  return {sources, targets};
}

}  // namespace domavex::test
