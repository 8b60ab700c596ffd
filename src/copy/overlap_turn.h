// Which of an invocation's files may copy with reader threads just now.
#pragma once

#include <atomic>

namespace domavex::copy {

// One file of an invocation at a time converts with reader threads: with several
// jobs at work the files overlap anyway, and the invocation's memory stays that
// of one ring of blocks.
class OverlapTurn {
 public:
  bool Take() {
    bool free = false;
    return taken_.compare_exchange_strong(free, true);
  }
  void Give() { taken_.store(false); }

 private:
  std::atomic<bool> taken_{false};
};

}  // namespace domavex::copy
