#include "zul/identity_set.h"

#include <algorithm>
#include <cmath>

namespace domavex::zul {
namespace {

// The recent inodes are merged in once they are about the square root of
// the rest: adding one then moves about as many numbers in the recent
// ones as the merges move in all, for each added.
constexpr size_t kRecentAtLeast = 64;

size_t RecentLimit(size_t merged) {
  return std::max(kRecentAtLeast,
                  static_cast<size_t>(std::sqrt(2.0 * static_cast<double>(merged))));
}

}  // namespace

bool IdentitySet::Holds(const Device& device, uint64_t inode) {
  return std::binary_search(device.recent.begin(), device.recent.end(), inode) ||
         std::binary_search(device.inodes.begin(), device.inodes.end(), inode);
}

void IdentitySet::Insert(const FileIdentity& identity) {
  auto device = std::find_if(devices_.begin(), devices_.end(),
                             [&](const Device& d) { return d.device == identity.device; });
  if (device == devices_.end()) {
    devices_.push_back({identity.device, {}, {}});
    device = devices_.end() - 1;
  }
  if (Holds(*device, identity.inode)) return;
  auto& recent = device->recent;
  recent.insert(std::upper_bound(recent.begin(), recent.end(), identity.inode), identity.inode);
  if (recent.size() >= RecentLimit(device->inodes.size())) MergeRecent(*device);
}

// From the back, in place: only the numbers above the smallest recent one
// move, and no second copy of the merged ones is ever held. The room is
// grown by a quarter, not doubled, so that little of it stands empty.
void IdentitySet::MergeRecent(Device& device) {
  auto& inodes = device.inodes;
  const auto& recent = device.recent;
  const size_t merged = inodes.size();
  const size_t total = merged + recent.size();
  if (inodes.capacity() < total) inodes.reserve(total + total / 4);
  inodes.resize(total);
  size_t from = merged;
  size_t taken = recent.size();
  for (size_t to = total; taken > 0;) {
    if (from > 0 && inodes[from - 1] > recent[taken - 1]) {
      inodes[--to] = inodes[--from];
    } else {
      inodes[--to] = recent[--taken];
    }
  }
  device.recent.clear();
}

bool IdentitySet::Contains(const FileIdentity& identity) const {
  const auto device = std::find_if(devices_.begin(), devices_.end(),
                                   [&](const Device& d) { return d.device == identity.device; });
  return device != devices_.end() && Holds(*device, identity.inode);
}

size_t IdentitySet::Size() const {
  size_t size = 0;
  for (const Device& device : devices_) size += device.inodes.size() + device.recent.size();
  return size;
}

}  // namespace domavex::zul
