// A text screen toolkit on a scripted terminal, for unit tests: a screen
// full of distinct cells to prove what a window puts back, and snapshots
// of everything a window must restore.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "form/ui/ui.h"
#include "platform/terminal/scripted_terminal.h"

namespace domavex::test {

// Keys for scripts: a character, or an extended key by its scan code.
constexpr PcKey Ch(char c) { return {static_cast<uint8_t>(c), 0}; }
constexpr PcKey Ext(uint8_t scanCode) { return {0, scanCode}; }

struct ConsoleSnapshot {
  ScreenCells cells;
  WindowState state;  // window, cursor and text attribute
  bool operator==(const ConsoleSnapshot&) const = default;
};

// A failed comparison shows both screens as the user sees them.
inline void PrintTo(const ConsoleSnapshot& s, std::ostream* out) {
  const WindowState& w = s.state;
  *out << "window " << int(w.x1) << "," << int(w.y1) << "-" << int(w.x2) << "," << int(w.y2)
       << " cursor " << int(w.cursorColumn) << "," << int(w.cursorRow) << " attribute "
       << int(w.textAttribute) << "\n";
  for (const auto& row : s.cells) {
    std::string text, attributes;
    for (const Cell& cell : row) {
      AppendUtf8(text, kCp437ToUnicode[cell.character]);
      attributes += "0123456789ABCDEF"[cell.attribute >> 4];
      attributes += "0123456789ABCDEF"[cell.attribute & 15];
    }
    *out << text << " | " << attributes << "\n";
  }
}

struct Harness {
  ScriptedTerminal terminal;
  Ui ui{terminal};

  // Fills every cell with a letter and an attribute that vary by column
  // and row, then puts the cursor and attribute at the given values.
  void FillScreen(int cursorColumn = 1, int cursorRow = 1, uint8_t attribute = 0x07) {
    Console& c = ui.console;
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        // The bottom-right cell would scroll the screen: it stays blank.
        if (row == kScreenRows && column == kScreenColumns) continue;
        c.PlaceCursor(column, row);
        c.textAttribute = static_cast<uint8_t>(((row % 8) << 4) | (column % 16));
        const char letter = static_cast<char>('a' + (row + column) % 26);
        c.WriteText(std::string_view(&letter, 1));
      }
    }
    c.PlaceCursor(cursorColumn, cursorRow);
    c.textAttribute = attribute;
  }
  ConsoleSnapshot Snapshot() const { return {ui.console.Cells(), ui.console.SaveWindowState()}; }
};

}  // namespace domavex::test
