// The ring between the reader threads and the writer: blocks come out in
// order whichever filler is first; a fault reaches the emptier in its
// block's place and no block after it is claimed; Stop ends every wait,
// whether the ring is full or empty. Threads block on the ring itself,
// never on a clock.
#include "copy/block_ring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

namespace domavex::copy {
namespace {

constexpr size_t kBlock = 16;

// Fills a claimed block with its own number.
void Stamp(const BlockRing::Claim& claim) {
  std::memcpy(claim.bytes, &claim.number, sizeof(size_t));
}

size_t StampOf(const BlockRing::Full& full) {
  size_t number = 0;
  std::memcpy(&number, full.bytes, sizeof number);
  return number;
}

BlockRing::Claim MustClaim(BlockRing& ring) {
  const auto claim = ring.ClaimNext();
  if (!claim) throw std::logic_error("no claim");
  return *claim;
}

BlockRing::Full MustTake(BlockRing& ring) {
  const auto full = ring.Next();
  if (!full) throw std::logic_error("no block");
  return *full;
}

TEST(BlockRing, BlocksFilledOutOfOrderComeOutInOrderAndNothingPastTheLast) {
  BlockRing ring(4, kBlock);
  ASSERT_TRUE(ring.Allocate());
  std::vector<BlockRing::Claim> claims;
  for (int i = 0; i < 4; ++i) claims.push_back(MustClaim(ring));
  for (size_t i = 0; i < claims.size(); ++i) EXPECT_EQ(claims[i].number, i);
  for (const auto& claim : claims) Stamp(claim);
  // Claimed ahead of the end, and dropped once block 2 turns out the last.
  ring.Filled(3, kBlock, false);
  ring.Filled(2, 5, true);
  ring.Filled(0, kBlock, false);
  EXPECT_FALSE(ring.ClaimNext()) << "nothing is claimed past the last block";
  ring.Filled(1, kBlock, false);
  for (size_t expected = 0; expected < 3; ++expected) {
    const BlockRing::Full full = MustTake(ring);
    EXPECT_EQ(full.number, expected);
    EXPECT_EQ(StampOf(full), expected);
    EXPECT_EQ(full.size, expected == 2 ? 5u : kBlock);
    ring.Release();
  }
  EXPECT_FALSE(ring.Next());
}

// Fillers race each other for a ring far smaller than the blocks, so that
// both sides wait on it again and again.
TEST(BlockRing, ManyFillersAndOneEmptierKeepTheOrder) {
  constexpr size_t kBlocks = 5000;
  BlockRing ring(4, kBlock);
  ASSERT_TRUE(ring.Allocate());
  std::vector<std::thread> fillers;
  for (int i = 0; i < 3; ++i) {
    fillers.emplace_back([&ring] {
      while (const auto claim = ring.ClaimNext()) {
        Stamp(*claim);
        const bool last = claim->number == kBlocks - 1;
        ring.Filled(claim->number, last ? 1 : kBlock, last);
      }
    });
  }
  size_t taken = 0;
  while (const auto full = ring.Next()) {
    ASSERT_EQ(full->number, taken);
    ASSERT_EQ(StampOf(*full), taken);
    ring.Release();
    ++taken;
  }
  for (auto& filler : fillers) filler.join();
  EXPECT_EQ(taken, kBlocks);
}

TEST(BlockRing, AFillersFaultReachesTheEmptierInItsPlaceAndEndsTheWaitingFillers) {
  BlockRing ring(2, kBlock);
  ASSERT_TRUE(ring.Allocate());
  const BlockRing::Claim first = MustClaim(ring);
  const BlockRing::Claim second = MustClaim(ring);
  // The ring is full: this filler waits, or finds the fault at once.
  std::optional<BlockRing::Claim> late;
  std::thread waiting([&] { late = ring.ClaimNext(); });
  Stamp(first);
  ring.Filled(first.number, kBlock, false);
  ring.Failed(second.number, std::make_exception_ptr(std::runtime_error("read failed")));
  waiting.join();
  EXPECT_FALSE(late) << "no block is claimed behind a fault";
  EXPECT_EQ(MustTake(ring).number, 0u) << "the block before the fault is still written";
  ring.Release();
  try {
    ring.Next();
    FAIL() << "the fault did not reach the emptier";
  } catch (const std::runtime_error& fault) {
    EXPECT_STREQ(fault.what(), "read failed");
  }
  EXPECT_FALSE(ring.ClaimNext());
}

// Stop is what the writer does on its own fault or an end signal.
TEST(BlockRing, StopEndsTheWaitsOfAFullRingAndOfAnEmptyOne) {
  struct Case {
    const char* what;
    size_t claimedBefore;  // all of them: the ring is full; none: empty
    bool fillerWaits;
  };
  const Case cases[] = {{"full: fillers wait", 2, true}, {"empty: the emptier waits", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BlockRing ring(2, kBlock);
    ASSERT_TRUE(ring.Allocate());
    for (size_t i = 0; i < c.claimedBefore; ++i) MustClaim(ring);
    std::vector<std::optional<BlockRing::Claim>> claims(3);
    std::optional<BlockRing::Full> full;
    std::vector<std::thread> waiting;
    if (c.fillerWaits) {
      for (auto& claim : claims) waiting.emplace_back([&] { claim = ring.ClaimNext(); });
    } else {
      waiting.emplace_back([&] { full = ring.Next(); });
    }
    ring.Stop();
    for (auto& thread : waiting) thread.join();
    for (const auto& claim : claims) EXPECT_FALSE(claim);
    EXPECT_FALSE(full);
    // A block filled after the stop is not written.
    ring.Filled(0, kBlock, false);
    EXPECT_FALSE(ring.Next());
    EXPECT_FALSE(ring.ClaimNext());
  }
}

}  // namespace
}  // namespace domavex::copy
