#include "copy/read_ahead.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#include "copy/block_ring.h"
#include "format/cipher.h"
#include "platform/files/descriptor.h"

namespace domavex::copy {
namespace {

// Readers that read and convert ahead of the one writer, and the blocks
// between them (4 MiB). The writer is the slower side: two readers keep
// ahead of it; one was a little slower, four slower than one.
constexpr unsigned kReaders = 2;
constexpr size_t kRingSlots = 16;

// Where the bytes of block number lie: behind the header in the first
// block (lead), how many are read into it (room), and from which offset
// of the source.
struct BlockPlace {
  size_t lead;
  size_t room;
  int64_t from;
};

BlockPlace PlaceOf(size_t number, const AheadPlan& plan) {
  if (number == 0) return {plan.header ? kHeaderSize : 0, plan.firstRoom, plan.start};
  const auto before = static_cast<int64_t>(plan.firstRoom + (number - 1) * kBlockSize);
  return {0, kBlockSize, plan.start + before};
}

// A reader: claims block after block, reads and converts it in place. A
// short block is the last; a failure is handed on in the block's place.
void ReadBlocks(BlockRing& ring, const AheadPlan& plan, const OffsetSource& source) {
  while (const auto claim = ring.ClaimNext()) {
    try {
      const BlockPlace place = PlaceOf(claim->number, plan);
      if (place.lead > 0) std::copy(plan.header->begin(), plan.header->end(), claim->bytes);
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
  Readers(BlockRing& ring, const AheadPlan& plan, const OffsetSource& source) : ring_(ring) {
    const unsigned count = ReadersHere();
    try {
      for (unsigned i = 0; i < count; ++i) {
        threads_.emplace_back([&ring, &plan, &source] { ReadBlocks(ring, plan, source); });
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

// Until the next block is there, or until the sink asks to end while it
// waits: false then.
bool AwaitNext(BlockRing& ring, BlockSink& sink) {
  const auto every = sink.LookEvery();
  if (every.count() <= 0) return true;
  while (!ring.WaitForNext(every)) {
    if (!sink.Waiting()) return false;
  }
  return true;
}

}  // namespace

std::optional<int64_t> CopyAhead(const OffsetSource& source, const AheadPlan& plan,
                                 BlockSink& sink) {
  BlockRing ring(kRingSlots, kBlockSize);
  if (!ring.Allocate()) return std::nullopt;
  int64_t copied = 0;
  const Readers readers(ring, plan, source);
  if (!readers.Started()) return std::nullopt;
  while (AwaitNext(ring, sink)) {
    const auto block = ring.Next();
    if (!block) break;
    const size_t converted = block->size - PlaceOf(block->number, plan).lead;
    const bool more = sink.Take(block->bytes, block->size, converted);
    ring.Release();
    copied += static_cast<int64_t>(converted);
    if (!more) break;
  }
  return copied;
}

}  // namespace domavex::copy
