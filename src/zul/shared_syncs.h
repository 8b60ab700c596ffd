// Which file systems an invocation makes durable with one shared sync for
// several files, and which file by file: the shared one only where it
// reaches the disk (looked at once for each file system), and not again
// where it failed, as a failure there cannot be told apart from a file's
// own and would cost a sync of the whole file system each time again.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

namespace domavex::zul {

class SharedSyncs {
 public:
  // Whether the shared sync of the file system device is worth a try;
  // reaches() tells, the first time, whether it reaches the disk.
  template <typename Reaches>
  bool Worth(uint64_t device, Reaches reaches) {
    std::lock_guard lock(mutex_);
    const auto known = worth_.find(device);
    if (known != worth_.end()) return known->second;
    return worth_[device] = reaches();
  }
  void Failed(uint64_t device) {
    std::lock_guard lock(mutex_);
    worth_[device] = false;
  }

 private:
  std::mutex mutex_;
  std::map<uint64_t, bool> worth_;
};

}  // namespace domavex::zul
