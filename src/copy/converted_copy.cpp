#include "copy/converted_copy.h"

#include <algorithm>

#include "copy/read_ahead.h"
#include "format/cipher.h"

namespace domavex::copy {
namespace {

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

// The writer: each block written and counted, the end signals heard
// between blocks.
class TargetSink final : public BlockSink {
 public:
  TargetSink(CopyShare& run, StreamTarget& target) : run_(run), target_(target) {}
  bool Take(const uint8_t* bytes, size_t size, size_t converted) override {
    if (size > 0) target_.Write(bytes, size, run_.signals);
    CountBlock(run_, converted);
    return true;
  }

 private:
  CopyShare& run_;
  StreamTarget& target_;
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
// before anything was read. The first block is short by a header either
// way, so that later blocks land at multiples of the block size.
bool CopyOverlapped(CopyShare& run, const CopyPlan& plan, StreamSource& source,
                    StreamTarget& target, int64_t start) {
  const FileAtOffsets offsets(source);
  TargetSink sink(run, target);
  const AheadPlan ahead{plan.encrypting, plan.variant, plan.encrypting ? &plan.header : nullptr,
                        kBlockSize - kHeaderSize, start};
  const auto copied = CopyAhead(offsets, ahead, sink);
  if (!copied) return false;
  source.MovePast(*copied);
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
