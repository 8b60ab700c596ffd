// The tree of the kill tests: files of their own sizes in a folder, each
// with an old target beside it when one is replaced, and what a kill at
// any step may leave of them.
#pragma once

#include <filesystem>
#include <string>
#include <utility>

namespace domavex::test {

constexpr int kBatchFiles = 6;

std::string BatchPlain(int i);
void MakeBatchTree(const std::filesystem::path& tree, bool replacing);
// Each source is there as it was, or its target is complete; a replaced
// target is the old one or the complete new one. Gives how many sources
// and complete targets there are.
std::pair<int, int> ExpectEachSourceOrItsTarget(const std::filesystem::path& tree, bool replacing);

}  // namespace domavex::test
