/*
 * Turns screen cells into strings a test can compare. CellsRow does the decoding, both for the
 * console's own cells and for those last given to the terminal; ScreenText stacks the console's
 * rows, and AttributeRow reads colours instead of characters. Nothing here changes the console.
 */
#include "support/screen.h"

#include <cstdio>

namespace domavex::test {

std::string CellsRow(const ScreenCells& cells, int row, int from, int to) {
  std::string text;
  for (int column = from; column <= to; ++column) {
    // Callers count from 1 and the array from 0, so column 80 is index 79. The caller keeps row
    // and column within the screen.
    const Cell& cell = cells[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)];
    AppendUtf8(text, kCp437ToUnicode[cell.character]);
  }
  return text;
}

std::string ScreenRow(const Console& console, int row, int from, int to) {
  return CellsRow(console.Cells(), row, from, to);
}

std::string PresentedRow(const ScriptedTerminal& terminal, int row, int from, int to) {
  return CellsRow(terminal.PresentedCells(), row, from, to);
}

std::string ScreenText(const Console& console) {
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) {
    text += ScreenRow(console, row);
    if (row < kScreenRows) text += '\n';
  }
  return text;
}

std::string AttributeRow(const Console& console, int row, int from, int to) {
  std::string text;
  for (int column = from; column <= to; ++column) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", AttributeAt(console, column, row));
    if (!text.empty()) text += ' ';
    text += hex;
  }
  return text;
}

int AttributeAt(const Console& console, int column, int row) {
  return console.Cells()[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)].attribute;
}

}  // namespace domavex::test
