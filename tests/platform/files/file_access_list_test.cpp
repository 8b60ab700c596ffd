#include "platform/files/file_access_list.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace domavex {
namespace {

// An access list as the kernel stores it, from (tag, permissions, id).
std::string List(const std::vector<std::pair<uint16_t, uint16_t>>& entries) {
  std::string bytes = {2, 0, 0, 0};
  for (const auto& [tag, permissions] : entries) {
    bytes += {static_cast<char>(tag),
              static_cast<char>(tag >> 8),
              static_cast<char>(permissions),
              0,
              100,
              0,
              0,
              0};
  }
  return bytes;
}

constexpr uint16_t kOwner = 0x01, kUser = 0x02, kGroup = 0x04, kNamedGroup = 0x08, kMask = 0x10,
                   kOthers = 0x20;

TEST(AccessList, EveryEntryIsNarrowedToItsClassOfTheMode) {
  const std::string source =
      List({{kOwner, 7}, {kUser, 6}, {kGroup, 4}, {kNamedGroup, 7}, {kMask, 7}, {kOthers, 5}});
  struct Case {
    uint32_t mode;
    std::string expected;
  };
  const Case cases[] = {
      {0775, source},
      {0640,
       List({{kOwner, 6}, {kUser, 4}, {kGroup, 4}, {kNamedGroup, 4}, {kMask, 4}, {kOthers, 0}})},
      {0600,
       List({{kOwner, 6}, {kUser, 0}, {kGroup, 0}, {kNamedGroup, 0}, {kMask, 0}, {kOthers, 0}})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NarrowedAccessList(source, c.mode), c.expected) << std::oct << c.mode;
  }
  EXPECT_EQ(NarrowedAccessList(std::string("\x02\0\0\0", 4), 0777), "") << "no entries";
  EXPECT_EQ(NarrowedAccessList(source.substr(0, 11), 0777), "") << "cut short";
  EXPECT_EQ(NarrowedAccessList("\x01" + source.substr(1), 0777), "") << "another version";
}

// Where the target's file system keeps no lists, its group bits can give
// no more than the source's list gives the owning group under the mask.
TEST(AccessList, TheOwningGroupGetsItsEntryUnderTheMask) {
  EXPECT_EQ(OwningGroupBits(List({{kOwner, 6}, {kUser, 4}, {kGroup, 0}, {kMask, 4}, {kOthers, 0}})),
            0u);
  EXPECT_EQ(OwningGroupBits(List({{kOwner, 6}, {kGroup, 6}, {kMask, 4}, {kOthers, 0}})), 040u);
  EXPECT_EQ(OwningGroupBits(List({{kOwner, 6}, {kGroup, 6}, {kOthers, 0}})), 060u);
}

}  // namespace
}  // namespace domavex
