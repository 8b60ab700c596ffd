// The readers ahead of a writer whose source falls behind: the writer is
// asked to look elsewhere while it waits, and may end the copy there.
// The source holds its second block back until the writer has waited
// twice, so the test waits on the copy itself, never on a clock.
#include "copy/read_ahead.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "format/cipher.h"
#include "platform/files/descriptor.h"

namespace domavex::copy {
namespace {

constexpr size_t kBlocks = 4;

// A source of kBlocks blocks (the last one short) whose second block is
// read only once released.
class HeldBackSource final : public OffsetSource {
 public:
  size_t ReadAt(uint8_t* bytes, size_t count, int64_t at) const override {
    const auto start = static_cast<size_t>(at);
    if (start >= kBlockSize && start < 2 * kBlockSize) {
      std::unique_lock lock(mutex_);
      released_.wait(lock, [&] { return release_; });
    }
    const size_t size = kBlockSize * kBlocks - 100;
    const size_t got = start >= size ? 0 : std::min(count, size - start);
    for (size_t i = 0; i < got; ++i) bytes[i] = static_cast<uint8_t>(start + i);
    return got;
  }
  void Release() {
    {
      const std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable released_;
  bool release_ = false;
};

// Takes every block; releases the source at its second wait, and ends
// the copy there when endWhileWaiting.
class WaitingSink final : public BlockSink {
 public:
  WaitingSink(HeldBackSource& source, bool endWhileWaiting)
      : source_(source), endWhileWaiting_(endWhileWaiting) {}
  bool Take(const uint8_t* bytes, size_t size, size_t converted) override {
    taken.insert(taken.end(), bytes, bytes + size);
    EXPECT_EQ(converted, size) << "no header ahead";
    return true;
  }
  std::chrono::milliseconds LookEvery() const override { return std::chrono::milliseconds(1); }
  bool Waiting() override {
    if (taken.empty() || ++waits < 2) return true;  // waits for the second block
    // A held-back read ends as a slow one does; the copy need not wait.
    source_.Release();
    return !endWhileWaiting_;
  }

  std::vector<uint8_t> taken;
  int waits = 0;

 private:
  HeldBackSource& source_;
  bool endWhileWaiting_;
};

TEST(ReadAhead, AWriterWaitingForASlowSourceLooksElsewhereAndMayEndTheCopy) {
  for (const bool endWhileWaiting : {false, true}) {
    SCOPED_TRACE(endWhileWaiting ? "ended while waiting" : "waits it out");
    HeldBackSource source;
    WaitingSink sink(source, endWhileWaiting);
    const AheadPlan plan{true, 3, nullptr, kBlockSize, 0};
    const auto copied = CopyAhead(source, plan, sink);
    ASSERT_TRUE(copied);
    EXPECT_GE(sink.waits, 2);
    const size_t whole = kBlockSize * kBlocks - 100;
    ASSERT_EQ(static_cast<size_t>(*copied), endWhileWaiting ? kBlockSize : whole);
    ASSERT_EQ(sink.taken.size(), static_cast<size_t>(*copied));
    std::vector<uint8_t> expected(sink.taken.size());
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<uint8_t>(i);
    ConvertBlock(expected.data(), expected.size(), 3, true);
    EXPECT_EQ(sink.taken, expected);
  }
}

}  // namespace
}  // namespace domavex::copy
