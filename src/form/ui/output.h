// Small output operations on the current window: text and numbers at a
// position, blank runs, the beep, the status line and the key bar.
#pragma once

#include <cstdint>
#include <string_view>

namespace domavex {

struct KeyBarFlags {
  bool f1Help = false;
  bool f2Info = false;
  bool f3End = false;
  bool f4List = false;
  bool f5PrinterSelect = false;
  bool escEnd = false;
};

struct Ui;

void WriteAt(Ui& ui, int column, int row, std::string_view text);
void WriteNumberAt(Ui& ui, int column, int row, int64_t number);
void ClearRow(Ui& ui, int row);
void BlankRun(Ui& ui, int column, int row, int count);
void Beep(Ui& ui);
void ShowStatusMessage(Ui& ui, std::string_view message);
void DrawKeyBar(Ui& ui);

}  // namespace domavex
