#include "copy/block_ring.h"

#include <cstdlib>

namespace domavex::copy {
namespace {

constexpr size_t kPage = 4096;

}  // namespace

void BlockRing::FreeMemory::operator()(uint8_t* bytes) const { std::free(bytes); }

BlockRing::BlockRing(size_t slots, size_t blockSize) : blockSize_(blockSize), slots_(slots) {}

bool BlockRing::Allocate() {
  if (!memory_) {
    const size_t bytes = (slots_.size() * blockSize_ + kPage - 1) / kPage * kPage;
    memory_.reset(static_cast<uint8_t*>(std::aligned_alloc(kPage, bytes)));
  }
  return memory_ != nullptr;
}

std::optional<BlockRing::Claim> BlockRing::ClaimNext() {
  std::unique_lock lock(mutex_);
  ++fillersWaiting_;
  slotFreed_.wait(
      lock, [&] { return stopped_ || claimed_ >= end_ || claimed_ < emptied_ + slots_.size(); });
  --fillersWaiting_;
  if (stopped_ || claimed_ >= end_) return std::nullopt;
  const size_t number = claimed_++;
  SlotOf(number).state = SlotState::Claimed;
  return Claim{number, memory_.get() + number % slots_.size() * blockSize_};
}

// No block after number is wanted: fillers waiting for one give up, and the
// emptier stops behind it.
void BlockRing::EndAt(size_t number) {
  if (number < end_) end_ = number + 1;
}

void BlockRing::Filled(size_t number, size_t size, bool last) {
  std::unique_lock lock(mutex_);
  if (stopped_ || number >= end_) return;
  Slot& slot = SlotOf(number);
  slot.state = SlotState::Filled;
  slot.size = size;
  if (last) EndAt(number);
  Wake(lock, number == emptied_, last);
}

void BlockRing::Failed(size_t number, std::exception_ptr fault) {
  std::unique_lock lock(mutex_);
  if (stopped_ || number >= end_) return;
  Slot& slot = SlotOf(number);
  slot.state = SlotState::Failed;
  slot.fault = std::move(fault);
  EndAt(number);
  Wake(lock, number == emptied_, true);
}

// Woken after the lock is let go, so that the thread woken does not wait
// for it at once.
void BlockRing::Wake(std::unique_lock<std::mutex>& lock, bool emptier, bool fillers) {
  emptier = emptier && emptierWaiting_;
  fillers = fillers && fillersWaiting_ > 0;
  lock.unlock();
  if (emptier) blockFilled_.notify_one();
  if (fillers) slotFreed_.notify_all();
}

std::optional<BlockRing::Full> BlockRing::Next() {
  std::unique_lock lock(mutex_);
  const auto ready = [&] {
    const SlotState state = SlotOf(emptied_).state;
    return state == SlotState::Filled || state == SlotState::Failed;
  };
  emptierWaiting_ = true;
  blockFilled_.wait(lock, [&] { return stopped_ || emptied_ >= end_ || ready(); });
  emptierWaiting_ = false;
  if (stopped_ || emptied_ >= end_) return std::nullopt;
  Slot& slot = SlotOf(emptied_);
  if (slot.state == SlotState::Failed) std::rethrow_exception(slot.fault);
  return Full{emptied_, memory_.get() + emptied_ % slots_.size() * blockSize_, slot.size};
}

// Fillers waiting for a slot are woken once half the ring is free, not for
// every slot: a wake-up per block costs the writer more than it gains.
void BlockRing::Release() {
  std::unique_lock lock(mutex_);
  SlotOf(emptied_).state = SlotState::Free;
  ++emptied_;
  Wake(lock, false, claimed_ - emptied_ <= slots_.size() / 2);
}

void BlockRing::Stop() {
  {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  slotFreed_.notify_all();
  blockFilled_.notify_all();
}

}  // namespace domavex::copy
