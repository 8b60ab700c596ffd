// A small ring of blocks between the threads that fill them (read and
// convert, each its own block, in any order) and the one thread that
// empties them (writes them, strictly in order). A filler claims the next
// block number once the block that many slots before it has been emptied;
// the emptier takes block after block as each is filled. A block may
// instead hold a fault, which reaches the emptier in that block's place,
// as it would have in a loop of one thread. Stop ends every wait at once,
// for good.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace domavex::copy {

class BlockRing {
 public:
  BlockRing(size_t slots, size_t blockSize);
  BlockRing(const BlockRing&) = delete;
  BlockRing& operator=(const BlockRing&) = delete;
  // Takes the memory once, aligned to a page; false when it cannot be had.
  bool Allocate();
  size_t BlockSize() const { return blockSize_; }

  struct Claim {
    size_t number;   // 0, 1, 2, ... in the order claimed
    uint8_t* bytes;  // BlockSize() of them, the filler's alone until it is filled
  };
  // A filler's next block, once its slot is free; nothing once the ring is
  // stopped, or once a block before it is known to be the last.
  std::optional<Claim> ClaimNext();
  // The claimed block holds size bytes; last: it is the final one, and any
  // block claimed after it is dropped.
  void Filled(size_t number, size_t size, bool last);
  // The claimed block could not be filled: it is the final one, and the
  // emptier meets the fault there.
  void Failed(size_t number, std::exception_ptr fault);

  struct Full {
    size_t number;
    const uint8_t* bytes;
    size_t size;
  };
  // The emptier's next block in order, once it is filled; nothing after
  // the final block or once the ring is stopped. Rethrows the fault of a
  // block that could not be filled.
  std::optional<Full> Next();
  // The emptier is done with the block Next gave: its slot is free again.
  void Release();

  // Every wait ends, and every call after it finds the ring stopped.
  void Stop();

 private:
  enum class SlotState { Free, Claimed, Filled, Failed };
  struct Slot {
    SlotState state = SlotState::Free;
    size_t size = 0;
    std::exception_ptr fault;
  };
  struct FreeMemory {
    void operator()(uint8_t* bytes) const;
  };
  Slot& SlotOf(size_t number) { return slots_[number % slots_.size()]; }
  void EndAt(size_t number);
  void Wake(std::unique_lock<std::mutex>& lock, bool emptier, bool fillers);

  const size_t blockSize_;
  std::unique_ptr<uint8_t, FreeMemory> memory_;
  std::mutex mutex_;
  std::condition_variable slotFreed_;    // fillers wait on it
  std::condition_variable blockFilled_;  // the emptier waits on it
  std::vector<Slot> slots_;
  size_t claimed_ = 0;     // the next number to hand out
  size_t emptied_ = 0;     // blocks released by the emptier: the next one it takes
  size_t end_ = SIZE_MAX;  // blocks before the final one's successor
  bool stopped_ = false;
  size_t fillersWaiting_ = 0;
  bool emptierWaiting_ = false;
};

}  // namespace domavex::copy
