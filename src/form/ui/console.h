// The PC text console as the rest of the program sees it: 80 x 25 cells of
// a code page 437 character and an attribute byte, a current window with a
// cursor, and the attribute of further output. It only writes cells; its
// device shows them and supplies keys, time and tones.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/terminal/terminal_device.h"
#include "platform/text/cp437.h"

namespace domavex {

// Corners are 1-based screen columns and rows; the cursor is kept as a
// screen position, so a frame drawn around it does not move it. Plain ints:
// the empty inside of a frame around fewer than three cells, framed again,
// has corners beyond the screen's, which bytes would wrap.
struct WindowState {
  int x1 = 1, y1 = 1, x2 = kScreenColumns, y2 = kScreenRows;
  int cursorColumn = 1, cursorRow = 1;
  uint8_t textAttribute = 0x07;
  bool operator==(const WindowState&) const = default;
};

// Eight frame characters: top-left, top, top-right, left, right,
// bottom-left, bottom, bottom-right.
using FrameCharacters = std::array<uint8_t, 8>;

class Console {
 public:
  explicit Console(TerminalDevice& device);

  // Window and cursor.
  void SetConsoleWindow(int x1, int y1, int x2, int y2);
  void ClearWindow();
  void ClearToLineEnd();
  void PlaceCursor(int x, int y);  // 1-based inside the window
  void WriteText(std::string_view text);

  // Attribute.
  void SetTextColour(int colour);
  void SetBackground(int colour);
  void RestoreStartAttribute() { textAttribute = startAttribute; }
  uint8_t textAttribute = 0x07;
  uint8_t startAttribute = 0x07;

  // Keyboard: an extended key reads as 0, then its scan code.
  bool IsKeyWaiting();
  uint8_t ReadKeyCode();
  // After the scan code scan::Paste: the pasted text, code page 437.
  Text TakePaste() { return device_.TakePaste(); }
  // Until the file may be ready or a key is waiting; the screen is
  // presented first, as before every wait.
  void WaitForFile(const FileReadiness& readiness);

  // Sound and time.
  void StartTone(int hertz);
  void StopTone();
  void WaitMilliseconds(int count);
  uint64_t NowMilliseconds() { return device_.NowMilliseconds(); }

  // For the window stack.
  WindowState SaveWindowState() const;
  void RestoreWindowState(const WindowState& state);
  int WindowCellBytes() const { return WindowWidth() * WindowHeight() * 2; }
  std::vector<uint8_t> SaveWindowCells() const;
  void RestoreWindowCells(const std::vector<uint8_t>& buffer);
  void FrameWindow(std::string_view title, const FrameCharacters& frame, uint8_t titleAttribute,
                   uint8_t frameAttribute);
  void UnframeWindow();

  // Presentation: the device is brought up to date before every wait, and
  // otherwise at most every kPresentIntervalMs when Refresh is called.
  static constexpr uint64_t kPresentIntervalMs = 16;
  void Present();
  void Refresh();

  // What is on screen, for the device and for tests.
  const ScreenCells& Cells() const { return cells_; }
  int WindowLeft() const { return x1_; }
  int WindowTop() const { return y1_; }
  int WindowRight() const { return x2_; }
  int WindowBottom() const { return y2_; }
  // The inside of a frame around fewer than three cells is empty: 0.
  int WindowWidth() const { return std::max(x2_ - x1_ + 1, 0); }
  int WindowHeight() const { return std::max(y2_ - y1_ + 1, 0); }
  int CursorColumn() const { return cursorColumn_; }  // screen, 1-based
  int CursorRow() const { return cursorRow_; }

 private:
  Cell& At(int column, int row) {
    return cells_[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)];
  }
  void PutCharacter(uint8_t character);
  void Shrink();
  void LineFeed();
  void ScrollUp();

  TerminalDevice& device_;
  ScreenCells cells_{};
  int x1_ = 1, y1_ = 1, x2_ = kScreenColumns, y2_ = kScreenRows;
  int cursorColumn_ = 1, cursorRow_ = 1;
  bool scanPending_ = false;
  uint8_t pendingScan_ = 0;
  uint64_t lastPresentMs_ = 0;
  bool presentedOnce_ = false;
};

}  // namespace domavex
