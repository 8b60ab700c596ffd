// The real terminal, through ncursesw: raw keys decoded into PC keys,
// cells shown with their code page 437 glyphs and PC colours, and the
// terminal given back as it was found on every way out. Keeps curses out
// of its header, so the layers above see only TerminalDevice.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/terminal/colours.h"
#include "platform/terminal/glyphs.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal_device.h"
#include "platform/terminal/terminal_quirks.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/text/cp437.h"

namespace domavex {

class CursesScreen;

class CursesTerminal final : public TerminalDevice {
 public:
  // Takes over the terminal on standard input and output; sizeNotice (code
  // page 437, the program's own words) is shown while the terminal is too
  // small for the cells. Throws TerminalUnusable when curses cannot start
  // on it.
  CursesTerminal(const GlyphTable& glyphs, Text sizeNotice);
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  // Undoes every mode change, newest first. Safe to call more than once.
  void Restore();

  void Present(const ScreenCells& cells, int cursorColumn, int cursorRow) override;
  bool KeyWaiting() override;
  PcKey ReadKey() override;
  std::string TakePaste() override { return decoder_.TakePaste(); }
  void WaitForFile(const FileReadiness& readiness) override;
  uint64_t NowMilliseconds() override;
  void Sleep(int milliseconds) override;
  // A tone sounds for the wait that follows its start: that wait is its
  // length.
  void StartTone(int hertz) override { toneHertz_ = hertz; }
  void StopTone() override { toneHertz_ = 0; }

 private:
  void TakeOverTerminal();
  void CheckEndSignal() const;
  // Waits up to timeoutMs (-1: no limit) for input, a signal, a resize or
  // the file, and feeds what came to the decoder. True when the file may
  // be ready.
  bool WaitForInput(int timeoutMs, const FileReadiness* file = nullptr);
  void ReadInput();
  void TakeModeReports();
  void HandleResize();
  void HandleStopRequest();
  void HandleContinue();
  bool HandOutKeys() const;
  void Draw(bool whole);

  GlyphTable glyphs_;
  Text sizeNotice_;
  // Chosen once, from the environment at start-up.
  ColourUse colourUse_;
  TerminalQuirks quirks_;
  KeyDecoder decoder_{CharacterSet::OfLocale()};  // after the locale is set up
  TerminalSignals signals_;
  std::unique_ptr<CursesScreen> screen_;
  std::vector<std::function<void()>> undo_;
  ScreenCells presented_{};
  int cursorColumn_ = 1, cursorRow_ = 1;
  bool presentedOnce_ = false;
  int toneHertz_ = 0;  // a tone started and not yet sounded
  std::optional<bool> alternateScrollReport_;
};

}  // namespace domavex
