#include "zul/invocation_output.h"

#include "platform/files/standard_streams.h"
#include "zul/error_line.h"

namespace domavex::zul {
namespace {

constexpr const char* kWipeLine = "\r\033[K";

}  // namespace

InvocationOutput::~InvocationOutput() {
  const std::lock_guard lock(mutex_);
  if (drawn_) WriteStandardError(kWipeLine);
}

void InvocationOutput::WriteLocked(const std::string& text) {
  WriteStandardError(drawn_ ? kWipeLine + text : text);
  drawn_ = false;
}

void InvocationOutput::Line(const std::string& text) {
  if (!quiet_) Alert(text);
}

void InvocationOutput::Alert(const std::string& text) {
  const std::lock_guard lock(mutex_);
  WriteLocked(text + "\n");
}

void InvocationOutput::Failure(const std::string& subject, const std::string& reason) {
  Alert(ErrorLine(subject, reason));
}

void InvocationOutput::FileStarted(std::optional<int64_t> size) {
  if (size) {
    sizes_.fetch_add(*size, std::memory_order_relaxed);
  } else {
    streams_.store(true, std::memory_order_relaxed);
  }
  started_.fetch_add(1, std::memory_order_relaxed);
}

// The bytes in all are known once the walk is over and every file found
// has told its size.
ProgressCount InvocationOutput::Count() const {
  ProgressCount count;
  count.filesDone = done_.load(std::memory_order_relaxed);
  count.filesFound = found_.load(std::memory_order_relaxed);
  count.allFound = allFound_.load(std::memory_order_relaxed);
  count.bytesDone = bytes_.load(std::memory_order_relaxed);
  if (count.allFound && !streams_.load(std::memory_order_relaxed) &&
      started_.load(std::memory_order_relaxed) == count.filesFound) {
    count.bytesInAll = sizes_.load(std::memory_order_relaxed);
  }
  return count;
}

void InvocationOutput::DrawProgressWhenDue() {
  if (!progress_) return;
  const auto now = ProgressClock::Clock::now();
  const std::lock_guard lock(mutex_);
  if (!clock_.Due(now)) return;
  // The width is asked again at every draw, so that a resized terminal
  // gets a line that fits it from the next draw on.
  WriteStandardError(kWipeLine + FittedProgressLine(Count(), clock_.Seconds(now),
                                                    StandardErrorColumns(), decimalMark_));
  drawn_ = true;
}

}  // namespace domavex::zul
