// A terminal for tests: keys come from a script, time is a virtual clock
// that waits advance without sleeping, tones are logged, and the last
// presented screen can be read back.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/terminal/terminal_device.h"

namespace domavex {

// Thrown when the program waits for a key that the script does not have,
// or runs past the script's poll or time limit: the test is over.
struct ScriptExhausted {};

class ScriptedTerminal final : public TerminalDevice {
 public:
  struct Tone {
    int hertz;
    uint64_t startMs;
    uint64_t stopMs;  // equal to startMs while the tone still sounds
  };

  // Queues one key per code page 437 character of text.
  void Type(std::string_view cp437);
  void Press(PcKey key);
  void PressExtended(uint8_t scanCode) { Press({0, scanCode}); }
  // Queues a bracketed paste of text (code page 437).
  void Paste(std::string_view cp437);
  // The key arrives once the virtual clock has reached atMs.
  void PressAt(PcKey key, uint64_t atMs);
  // The key arrives after that many keyboard polls while it heads the queue.
  void PressAfterPolls(PcKey key, int polls);

  // Each keyboard poll lets that much virtual time pass, as the work
  // between two polls takes time on a real machine (none by default).
  void SetPollMilliseconds(uint64_t ms) { pollMs_ = ms; }

  // Limits that end a runaway run with ScriptExhausted.
  void SetPollLimit(uint64_t polls) { pollLimit_ = polls; }
  void SetTimeLimit(uint64_t ms) { timeLimitMs_ = ms; }

  // Called before every key is handed out (for invariant checks).
  void SetBeforeKeyHook(std::function<void()> hook) { beforeKey_ = std::move(hook); }

  size_t PendingKeys() const { return keys_.size(); }
  const std::vector<Tone>& Tones() const { return tones_; }
  int BeepCount() const;  // tones of the beep's 220 Hz
  void ClearTones() { tones_.clear(); }
  uint64_t Polls() const { return polls_; }
  int Presents() const { return presents_; }
  const ScreenCells& PresentedCells() const { return presented_; }

  // TerminalDevice
  void Present(const ScreenCells& cells, int cursorColumn, int cursorRow) override;
  bool KeyWaiting() override;
  PcKey ReadKey() override;
  std::string TakePaste() override { return std::exchange(taken_, {}); }
  // A real file that is not ready can only wait for a key: the clock moves
  // on to the next one's time.
  void WaitForFile(const FileReadiness& readiness) override;
  uint64_t NowMilliseconds() override { return nowMs_; }
  void Sleep(int milliseconds) override;
  void StartTone(int hertz) override;
  void StopTone() override;

 private:
  struct ScriptedKey {
    PcKey key;
    std::string paste;
    uint64_t atMs = 0;
    int afterPolls = 0;
  };
  bool HeadHasArrived() const;
  void CheckLimits() const;

  std::deque<ScriptedKey> keys_;
  std::string taken_;  // the paste of the key read last
  int headPolls_ = 0;
  uint64_t polls_ = 0;
  uint64_t pollMs_ = 0;
  uint64_t pollLimit_ = UINT64_MAX;
  uint64_t timeLimitMs_ = UINT64_MAX;
  uint64_t nowMs_ = 0;
  std::vector<Tone> tones_;
  bool toneOn_ = false;
  int presents_ = 0;
  ScreenCells presented_{};
  std::function<void()> beforeKey_;
};

}  // namespace domavex
