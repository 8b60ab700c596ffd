/*
 * Plays queued keys against a virtual clock. Only the head of the queue can arrive, judged by the
 * clock and by the polls made while it leads. KeyWaiting counts a poll and may advance the clock,
 * while ReadKey and WaitForFile jump the clock to the head's time. Each of them then checks the
 * limits, which throw once passed.
 */
#include "platform/terminal/scripted_terminal.h"

#include <poll.h>

#include <algorithm>

namespace domavex {

void ScriptedTerminal::Type(std::string_view cp437) {
  for (const char c : cp437) Press({static_cast<uint8_t>(c), 0});
}

void ScriptedTerminal::Press(PcKey key) { keys_.push_back({key, {}, 0, 0}); }

void ScriptedTerminal::Paste(std::string_view cp437) {
  keys_.push_back({{0, scan::Paste}, std::string(cp437), 0, 0});
}

void ScriptedTerminal::PressAt(PcKey key, uint64_t atMs) { keys_.push_back({key, {}, atMs, 0}); }

void ScriptedTerminal::PressAfterPolls(PcKey key, int polls) {
  keys_.push_back({key, {}, 0, polls});
}

int ScriptedTerminal::BeepCount() const {
  return static_cast<int>(
      std::count_if(tones_.begin(), tones_.end(), [](const Tone& t) { return t.hertz == 220; }));
}

void ScriptedTerminal::Present(const ScreenCells& cells, int, int) {
  presented_ = cells;
  ++presents_;
}

bool ScriptedTerminal::HeadHasArrived() const {
  const ScriptedKey& head = keys_.front();
  return nowMs_ >= head.atMs && headPolls_ >= head.afterPolls;
}

void ScriptedTerminal::CheckLimits() const {
  if (polls_ > pollLimit_ || nowMs_ > timeLimitMs_) throw ScriptExhausted{};
}

bool ScriptedTerminal::KeyWaiting() {
  ++polls_;
  nowMs_ += pollMs_;
  CheckLimits();
  if (keys_.empty()) return false;
  if (HeadHasArrived()) return true;
  // Counted after the test: a key with afterPolls 2 is refused by two polls and seen by the third.
  ++headPolls_;
  return false;
}

PcKey ScriptedTerminal::ReadKey() {
  if (keys_.empty()) throw ScriptExhausted{};
  // A blocking read waits as long as it takes: the clock moves on to the
  // key's time, and any number of polls pass.
  nowMs_ = std::max(nowMs_, keys_.front().atMs);
  CheckLimits();
  if (beforeKey_) beforeKey_();
  const PcKey key = keys_.front().key;
  // Moved out before pop_front destroys the entry; an ordinary key leaves this empty, so an
  // untaken paste does not outlive the next key.
  taken_ = std::move(keys_.front().paste);
  keys_.pop_front();
  headPolls_ = 0;
  return key;
}

void ScriptedTerminal::WaitForFile(const FileReadiness& readiness) {
  ++polls_;
  CheckLimits();
  pollfd file{readiness.fd, static_cast<short>(readiness.forWriting ? POLLOUT : POLLIN), 0};
  // A zero timeout only asks for the file's present state, so no real time is spent.
  if (::poll(&file, 1, 0) > 0) return;
  if (keys_.empty()) throw ScriptExhausted{};
  nowMs_ = std::max(nowMs_, keys_.front().atMs);
  // The polls count as made, so the next KeyWaiting finds the key that ended this wait.
  headPolls_ = std::max(headPolls_, keys_.front().afterPolls);
  CheckLimits();
}

void ScriptedTerminal::Sleep(int milliseconds) {
  if (milliseconds > 0) nowMs_ += static_cast<uint64_t>(milliseconds);
  CheckLimits();
}

void ScriptedTerminal::StartTone(int hertz) {
  // Closes a tone still sounding first, because StopTone writes its end into the last entry.
  StopTone();
  tones_.push_back({hertz, nowMs_, nowMs_});
  toneOn_ = true;
}

void ScriptedTerminal::StopTone() {
  if (toneOn_) tones_.back().stopMs = nowMs_;
  toneOn_ = false;
}

}  // namespace domavex
