// What an invocation writes on standard error, from any of its jobs:
// whole lines, one at a time and each in one write, so that no two jobs'
// lines mix; and the invocation's progress line, which a message line
// wipes first and the next DrawProgressWhenDue draws again. The counts
// behind the progress line are kept here too, added to by every job.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/messages/messages.h"
#include "zul/progress.h"

namespace domavex::zul {

class InvocationOutput {
 public:
  // quiet: no notes (Line); progress: a progress line may be drawn
  // (standard error is a terminal).
  InvocationOutput(bool quiet, bool progress)
      : quiet_(quiet),
        progress_(progress && !quiet),
        decimalMark_(progress_ ? NumericDecimalMark() : ".") {}
  ~InvocationOutput();  // the progress line goes
  InvocationOutput(const InvocationOutput&) = delete;
  InvocationOutput& operator=(const InvocationOutput&) = delete;

  // A note: -v's names, what is skipped, advice; quiet leaves it out.
  void Line(const std::string& text);
  // A line that quiet never leaves out: a failure, or a warning that the
  // user is to see however the invocation was asked to speak.
  void Alert(const std::string& text);
  // Alert(ErrorLine(subject, reason)).
  void Failure(const std::string& subject, const std::string& reason);

  void FileFound() { found_.fetch_add(1, std::memory_order_relaxed); }
  void AllFound() { allFound_.store(true, std::memory_order_relaxed); }
  // A file's conversion begins: its size, or nothing for a stream.
  void FileStarted(std::optional<int64_t> size);
  void BytesDone(int64_t bytes) { bytes_.fetch_add(bytes, std::memory_order_relaxed); }
  void FileDone() { done_.fetch_add(1, std::memory_order_relaxed); }

  // Draws the progress line when it is due (and standard error a
  // terminal); from any thread.
  void DrawProgressWhenDue();

 private:
  ProgressCount Count() const;
  void WriteLocked(const std::string& text);

  const bool quiet_;
  const bool progress_;
  // The user's LC_NUMERIC, read once for the run and not at each draw.
  const std::string decimalMark_;
  std::mutex mutex_;
  bool drawn_ = false;
  ProgressClock clock_;
  std::atomic<int64_t> found_{0};
  std::atomic<bool> allFound_{false};
  std::atomic<int64_t> started_{0};
  std::atomic<int64_t> sizes_{0};
  std::atomic<bool> streams_{false};
  std::atomic<int64_t> bytes_{0};
  std::atomic<int64_t> done_{0};
};

}  // namespace domavex::zul
