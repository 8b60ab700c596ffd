// The narrow interface between the text console and whatever shows it:
// the real terminal or a scripted one in tests. A device shows the cells it
// is given, supplies keys as PC key codes, tells the time and sounds tones.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/files/file_wait.h"

namespace domavex {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

struct Cell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
  bool operator==(const Cell&) const = default;
};

using ScreenCells = std::array<std::array<Cell, kScreenColumns>, kScreenRows>;

// One key as the PC keyboard gives it: a character code, or code 0 and a
// scan code for an extended key (F1 is {0, 0x3B}).
struct PcKey {
  uint8_t code = 0;
  uint8_t scan = 0;
  bool operator==(const PcKey&) const = default;
};

// Scan codes of the extended keys the program knows.
namespace scan {
inline constexpr uint8_t F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F5 = 0x3F, F6 = 0x40,
                         F7 = 0x41, F8 = 0x42, F9 = 0x43, F10 = 0x44;
inline constexpr uint8_t Home = 0x47, Up = 0x48, PgUp = 0x49, Left = 0x4B, Right = 0x4D, End = 0x4F,
                         Down = 0x50, PgDn = 0x51, Ins = 0x52, Del = 0x53;
// No PC key: text the terminal says was pasted, taken with TakePaste.
inline constexpr uint8_t Paste = 0xFE;
}  // namespace scan

// An orderly end from inside: a signal, the terminal gone (a device's waits
// throw it), or the end of a dialogue that closes the program. The screen
// is already as it should be left; the program entry restores the terminal
// and exits with exitCode.
struct ProgramExit {
  int exitCode;
};

// Character codes of the plain keys the program acts on.
namespace keycode {
inline constexpr uint8_t Backspace = 8, Tab = 9, Enter = 13, Escape = 27;
}  // namespace keycode

class TerminalDevice {
 public:
  virtual ~TerminalDevice() = default;

  // Brings the visible screen up to date with cells and the cursor
  // (1-based screen column and row).
  virtual void Present(const ScreenCells& cells, int cursorColumn, int cursorRow) = 0;

  // True when a key can be read without waiting. Never blocks.
  virtual bool KeyWaiting() = 0;
  // Waits for the next key.
  virtual PcKey ReadKey() = 0;
  // The text of the paste whose key ReadKey gave last (code page 437, its
  // line ends and other control bytes kept, a character the code page
  // lacks as 0); empty when none was pasted.
  virtual std::string TakePaste() { return {}; }
  // Waits until the file may be ready or a key is waiting, whichever comes
  // first, and hears meanwhile all that a wait for a key hears.
  virtual void WaitForFile(const FileReadiness& readiness) = 0;

  // Milliseconds on a monotonic clock (virtual in tests).
  virtual uint64_t NowMilliseconds() = 0;
  // Lets the given time pass.
  virtual void Sleep(int milliseconds) = 0;

  // A tone of the given pitch until StopTone.
  virtual void StartTone(int hertz) = 0;
  virtual void StopTone() = 0;
};

}  // namespace domavex
