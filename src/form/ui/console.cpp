/*
 * Holds the text screen as an array of cells and turns window, cursor, colour and text calls into
 * changes of those cells. Text passes from WriteText through PutCharacter to LineFeed and
 * ScrollUp, bounded by the current window and coloured by textAttribute. Nothing shows until
 * Present hands the cells to the device, which a call that blocks does first. FrameWindow shrinks
 * the window to the frame's inside and UnframeWindow widens it again, so the two belong in pairs.
 */
#include "form/ui/console.h"

#include <algorithm>

namespace domavex {

Console::Console(TerminalDevice& device) : device_(device) {
  // The screen the program finds is blank, grey on black; that cell's
  // attribute is the start attribute.
  startAttribute = static_cast<uint8_t>(cells_[0][0].attribute & 0x7F);
  textAttribute = startAttribute;
}

// A rectangle that is empty or not wholly on the screen is refused outright: window and cursor
// stay as they were. An accepted window starts with the cursor in its top left cell.
void Console::SetConsoleWindow(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || x1 > x2 || x2 > kScreenColumns || y1 < 1 || y1 > y2 || y2 > kScreenRows) return;
  x1_ = x1;
  y1_ = y1;
  x2_ = x2;
  y2_ = y2;
  cursorColumn_ = x1;
  cursorRow_ = y1;
}

void Console::ClearWindow() {
  for (int row = y1_; row <= y2_; ++row) {
    for (int column = x1_; column <= x2_; ++column) At(column, row) = {' ', textAttribute};
  }
  cursorColumn_ = x1_;
  cursorRow_ = y1_;
}

void Console::ClearToLineEnd() {
  // The cursor can stand on a frame's row outside the window; clearing there would reach cells the
  // window does not own.
  if (cursorRow_ < y1_ || cursorRow_ > y2_) return;
  for (int column = std::max(cursorColumn_, x1_); column <= x2_; ++column) {
    At(column, cursorRow_) = {' ', textAttribute};
  }
}

// Coordinates outside the window are ignored, so text written next goes on at the old cursor. With
// the window's left edge at column 10, x = 3 gives screen column 12.
void Console::PlaceCursor(int x, int y) {
  if (x < 1 || y < 1 || x > WindowWidth() || y > WindowHeight()) return;
  cursorColumn_ = x1_ + x - 1;
  cursorRow_ = y1_ + y - 1;
}

void Console::ScrollUp() {
  if (WindowWidth() < 1 || WindowHeight() < 1) return;
  // Rows are copied from the top down, so each one is read before it is overwritten.
  for (int row = y1_; row < y2_; ++row) {
    for (int column = x1_; column <= x2_; ++column) At(column, row) = At(column, row + 1);
  }
  for (int column = x1_; column <= x2_; ++column) At(column, y2_) = {' ', textAttribute};
}

void Console::LineFeed() {
  if (cursorRow_ < y2_) {
    ++cursorRow_;
  } else {
    ScrollUp();
  }
}

void Console::PutCharacter(uint8_t character) {
  // The inside of a frame around fewer than three cells holds nothing.
  if (WindowWidth() < 1 || WindowHeight() < 1) return;
  // A cursor left outside the window (on a frame just drawn) writes from
  // the window's nearest cell.
  cursorColumn_ = std::clamp(cursorColumn_, x1_, x2_);
  cursorRow_ = std::clamp(cursorRow_, y1_, y2_);
  At(cursorColumn_, cursorRow_) = {character, textAttribute};
  // Filling the last column wraps at once, not at the next character: a character put in the
  // bottom right cell scrolls the window.
  if (cursorColumn_ < x2_) {
    ++cursorColumn_;
  } else {
    cursorColumn_ = x1_;
    LineFeed();
  }
}

void Console::WriteText(std::string_view text) {
  for (const char ch : text) {
    const auto c = static_cast<uint8_t>(ch);
    switch (c) {
      case 7:  // bell
        StartTone(220);
        WaitMilliseconds(40);
        StopTone();
        break;
      case 8:  // backspace: one column left, nothing erased
        if (cursorColumn_ > x1_) --cursorColumn_;
        break;
      case 10:  // a line end goes on at the left edge of the next row
        cursorColumn_ = x1_;
        LineFeed();
        break;
      case 13:
        cursorColumn_ = x1_;
        break;
      default:
        PutCharacter(c);
    }
  }
}

// Keeps the background bits and sets the rest anew, so a colour below 16 also ends blinking. From
// 0x1F, colour 14 gives 0x1E and colour 30 gives 0x9E.
void Console::SetTextColour(int colour) {
  const int blink = colour >= 16 ? 0x80 : 0;
  textAttribute = static_cast<uint8_t>((textAttribute & 0x70) | (colour & 0x0F) | blink);
}

// Only three bits hold the background, so 15 acts as 7; the blink bit is kept.
void Console::SetBackground(int colour) {
  textAttribute = static_cast<uint8_t>((textAttribute & 0x8F) | ((colour & 0x07) << 4));
}

// A scan code still held back counts as a waiting key, though the device no longer has it.
bool Console::IsKeyWaiting() {
  Refresh();
  return scanPending_ || device_.KeyWaiting();
}

// After a 0 the caller must read once more, or the held scan code is taken for the next key. That
// second read returns at once without asking the device.
uint8_t Console::ReadKeyCode() {
  if (scanPending_) {
    scanPending_ = false;
    return pendingScan_;
  }
  Present();
  const PcKey key = device_.ReadKey();
  if (key.code == 0) {
    scanPending_ = true;
    pendingScan_ = key.scan;
  }
  return key.code;
}

void Console::WaitForFile(const FileReadiness& readiness) {
  Present();
  device_.WaitForFile(readiness);
}

void Console::StartTone(int hertz) {
  if (hertz <= 18) return;
  device_.StartTone(hertz);
}

void Console::StopTone() { device_.StopTone(); }

void Console::WaitMilliseconds(int count) {
  Present();
  device_.Sleep(count);
}

WindowState Console::SaveWindowState() const {
  return {x1_, y1_, x2_, y2_, cursorColumn_, cursorRow_, textAttribute};
}

void Console::RestoreWindowState(const WindowState& state) {
  // Set directly: the saved window may be the empty inside of a tiny
  // frame, which SetConsoleWindow would refuse.
  x1_ = state.x1;
  y1_ = state.y1;
  x2_ = state.x2;
  y2_ = state.y2;
  cursorColumn_ = state.cursorColumn;
  cursorRow_ = state.cursorRow;
  textAttribute = state.textAttribute;
}

std::vector<uint8_t> Console::SaveWindowCells() const {
  std::vector<uint8_t> buffer;
  buffer.reserve(static_cast<size_t>(WindowCellBytes()));
  for (int row = y1_; row <= y2_; ++row) {
    for (int column = x1_; column <= x2_; ++column) {
      const Cell& cell = cells_[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)];
      buffer.push_back(cell.character);
      buffer.push_back(cell.attribute);
    }
  }
  return buffer;
}

// Expects the bytes of SaveWindowCells, a character and an attribute per cell, row by row. The
// current window must have the size it had when saved, or the rows shift. A short buffer leaves
// the remaining cells alone.
void Console::RestoreWindowCells(const std::vector<uint8_t>& buffer) {
  size_t i = 0;
  for (int row = y1_; row <= y2_; ++row) {
    for (int column = x1_; column <= x2_ && i + 1 < buffer.size(); ++column, i += 2) {
      At(column, row) = {buffer[i], buffer[i + 1]};
    }
  }
}

void Console::FrameWindow(std::string_view title, const FrameCharacters& frame,
                          uint8_t titleAttribute, uint8_t frameAttribute) {
  const int width = WindowWidth();
  const int height = WindowHeight();
  auto put = [&](int column, int row, uint8_t character, uint8_t attribute) {
    At(x1_ + column - 1, y1_ + row - 1) = {character, attribute};
  };
  // The window always shrinks, however small, so that UnframeWindow
  // gives back exactly the rectangle that was framed.
  if (width < 1 || height < 1) return Shrink();
  put(1, 1, frame[0], frameAttribute);
  put(width, 1, frame[2], frameAttribute);
  put(1, height, frame[5], frameAttribute);
  put(width, height, frame[7], frameAttribute);
  for (int column = 2; column < width; ++column) {
    put(column, 1, frame[1], frameAttribute);
    put(column, height, frame[6], frameAttribute);
  }
  for (int row = 2; row < height; ++row) {
    put(1, row, frame[3], frameAttribute);
    put(width, row, frame[4], frameAttribute);
  }
  // The title may not cover the corners. Without the max, a one-column window would turn -1 into a
  // huge length.
  const std::string_view shown = title.substr(0, static_cast<size_t>(std::max(width - 2, 0)));
  // Centres the title: 7 characters in a width of 41 start at column 18, with 17 cells on either
  // side.
  const int start = (width - static_cast<int>(shown.size())) / 2 + 1;
  for (size_t i = 0; i < shown.size(); ++i) {
    put(start + static_cast<int>(i), 1, static_cast<uint8_t>(shown[i]), titleAttribute);
  }
  Shrink();
}

void Console::Shrink() {
  // The inside becomes the window; the cursor stays where it was.
  x1_ += 1;
  y1_ += 1;
  x2_ -= 1;
  y2_ -= 1;
}

void Console::UnframeWindow() {
  x1_ = std::max(x1_ - 1, 1);
  y1_ = std::max(y1_ - 1, 1);
  x2_ = std::min(x2_ + 1, kScreenColumns);
  y2_ = std::min(y2_ + 1, kScreenRows);
}

void Console::Present() {
  // Inside an empty window the cursor may stand off the screen.
  device_.Present(cells_, std::clamp(cursorColumn_, 1, kScreenColumns),
                  std::clamp(cursorRow_, 1, kScreenRows));
  lastPresentMs_ = device_.NowMilliseconds();
  presentedOnce_ = true;
}

void Console::Refresh() {
  // With the last presentation at 100 ms, a call at 110 does nothing and one at 116 presents. The
  // flag makes the first call present whatever the clock reads.
  if (!presentedOnce_ || device_.NowMilliseconds() - lastPresentMs_ >= kPresentIntervalMs) {
    Present();
  }
}

}  // namespace domavex
