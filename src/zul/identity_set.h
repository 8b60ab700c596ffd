// A set of file identities that costs not much more than the inode
// numbers themselves: what an invocation keeps of each file it made, to its end.
// Each device's inodes are kept sorted, the latest few sorted beside them
// until there are enough to merge in one pass, so that adding one moves
// little and the room held beyond the numbers stays a fraction of them.
// Not safe for use from several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/files/descriptor.h"

namespace domavex::zul {

class IdentitySet {
 public:
  void Insert(const FileIdentity& identity);
  bool Contains(const FileIdentity& identity) const;
  size_t Size() const;

 private:
  struct Device {
    uint64_t device;
    std::vector<uint64_t> inodes;  // sorted
    std::vector<uint64_t> recent;  // sorted, merged into inodes when full
  };
  static bool Holds(const Device& device, uint64_t inode);
  static void MergeRecent(Device& device);

  std::vector<Device> devices_;  // seldom more than one or two
};

}  // namespace domavex::zul
