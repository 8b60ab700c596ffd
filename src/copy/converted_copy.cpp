#include "copy/converted_copy.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#include "copy/block_ring.h"
#include "format/cipher.h"

namespace domavex::copy {
namespace {

// Readers that read and convert ahead of the one writer, and the blocks
// between them (4 MiB). The writer is the slower side: two readers keep
// ahead of it; one was a little slower, four slower than one.
constexpr unsigned kReaders = 2;
constexpr size_t kRingSlots = 16;

// Where the bytes of block number lie: behind the header in the first
// block when encrypting (lead), how many are read into it (room), and
// from which offset of the source, which starts at start.
struct BlockPlace {
  size_t lead;
  size_t room;
  int64_t from;
};

BlockPlace PlaceOf(size_t number, bool encrypting, int64_t start) {
  if (number == 0) return {encrypting ? kHeaderSize : 0, kBlockSize - kHeaderSize, start};
  return {0, kBlockSize, start + static_cast<int64_t>(number * kBlockSize - kHeaderSize)};
}

void CountBlock(CopyShare& run, size_t got) {
  run.progress.Copied(static_cast<int64_t>(got));
  if (run.signals.Noted() != 0) throw EndRequested{run.signals.Noted()};
}

// One thread reads, converts and writes each block in turn: for streams,
// which can only be read in order, and for files too small to gain.
void CopyInTurn(CopyShare& run, const CopyPlan& plan, StreamSource& source, StreamTarget& target,
                uint8_t* block) {
  size_t lead = 0;
  size_t room = kBlockSize - kHeaderSize;
  if (plan.encrypting) {
    std::copy(plan.header.begin(), plan.header.end(), block);
    lead = kHeaderSize;
  }
  for (;;) {
    const size_t got = source.Read(block + lead, room, run.signals);
    ConvertBlock(block + lead, got, plan.variant, plan.encrypting);
    if (lead + got > 0) target.Write(block, lead + got, run.signals);
    CountBlock(run, got);
    if (got < room) return;
    lead = 0;
    room = kBlockSize;
  }
}

// A reader: claims block after block, reads and converts it in place. A
// short block is the last; a failure is handed on in the block's place.
void ReadBlocks(BlockRing& ring, const CopyPlan& plan, const StreamSource& source, int64_t start) {
  while (const auto claim = ring.ClaimNext()) {
    try {
      const BlockPlace place = PlaceOf(claim->number, plan.encrypting, start);
      if (place.lead > 0) std::copy(plan.header.begin(), plan.header.end(), claim->bytes);
      const size_t got = source.ReadAt(claim->bytes + place.lead, place.room, place.from);
      ConvertBlock(claim->bytes + place.lead, got, plan.variant, plan.encrypting);
      ring.Filled(claim->number, place.lead + got, got < place.room);
    } catch (...) {
      ring.Failed(claim->number, std::current_exception());
      return;
    }
  }
}

// Beside the writer, on a machine with the processors for them.
unsigned ReadersHere() {
  const unsigned processors = std::thread::hardware_concurrency();
  return processors > 1 ? std::min(kReaders, processors - 1) : 0;
}

// The readers, stopped and joined however the writer's loop ends.
class Readers {
 public:
  Readers(BlockRing& ring, const CopyPlan& plan, const StreamSource& source, int64_t start)
      : ring_(ring) {
    const unsigned count = ReadersHere();
    try {
      for (unsigned i = 0; i < count; ++i) {
        threads_.emplace_back(
            [&ring, &plan, &source, start] { ReadBlocks(ring, plan, source, start); });
      }
    } catch (const std::system_error&) {
      // As many as the system gives; none, and the copy is one thread's.
    }
  }
  ~Readers() {
    ring_.Stop();
    for (auto& thread : threads_) thread.join();
  }
  Readers(const Readers&) = delete;
  Readers& operator=(const Readers&) = delete;
  bool Started() const { return !threads_.empty(); }

 private:
  BlockRing& ring_;
  std::vector<std::thread> threads_;
};

// The invocation's turn, given back however the copy ends.
class HeldTurn {
 public:
  explicit HeldTurn(OverlapTurn& turn) : turn_(turn), held_(turn.Take()) {}
  ~HeldTurn() {
    if (held_) turn_.Give();
  }
  HeldTurn(const HeldTurn&) = delete;
  HeldTurn& operator=(const HeldTurn&) = delete;
  bool Held() const { return held_; }

 private:
  OverlapTurn& turn_;
  bool held_;
};

// The calling thread writes the blocks in order while the readers fill
// them; false when neither the ring's memory nor a reader could be had,
// before anything was read.
bool CopyOverlapped(CopyShare& run, const CopyPlan& plan, StreamSource& source,
                    StreamTarget& target, int64_t start) {
  BlockRing ring(kRingSlots, kBlockSize);
  if (!ring.Allocate()) return false;
  int64_t copied = 0;
  {
    const Readers readers(ring, plan, source, start);
    if (!readers.Started()) return false;
    while (const auto block = ring.Next()) {
      if (block->size > 0) target.Write(block->bytes, block->size, run.signals);
      const size_t got = block->size - PlaceOf(block->number, plan.encrypting, start).lead;
      ring.Release();
      copied += static_cast<int64_t>(got);
      CountBlock(run, got);
    }
  }
  source.MovePast(copied);
  return true;
}

}  // namespace

void CopyConverted(CopyShare& run, const CopyPlan& plan, StreamSource& source, StreamTarget& target,
                   uint8_t* block) {
  const int64_t size = source.Status().size;
  if (source.Status().IsRegular() && size >= kOverlapFrom) {
    const auto start = source.Place();
    const HeldTurn turn(run.overlap);
    if (start && size - *start >= kOverlapFrom && turn.Held() &&
        CopyOverlapped(run, plan, source, target, *start)) {
      return;
    }
  }
  CopyInTurn(run, plan, source, target, block);
}

}  // namespace domavex::copy
