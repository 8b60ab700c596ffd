/*
 * Writes text, numbers and bars into the current window at 0-based positions, where the console
 * counts from 1. The writing calls place the cursor first and then write, so a position outside
 * the window is ignored and the text lands at the old cursor. The status line and the key bar
 * leave their own colours set, not the caller's.
 */
#include "form/ui/output.h"

#include <string>

#include "form/ui/ui.h"

namespace domavex {
namespace {
constexpr size_t kWriteLimit = 80;
constexpr size_t kStatusLimit = 78;
constexpr int kStatusRow = 23;
constexpr int kKeyBarRow = 22;
constexpr int kBeepHertz = 220;
constexpr int kBeepMilliseconds = 40;
}  // namespace

void WriteAt(Ui& ui, int column, int row, std::string_view text) {
  ui.console.PlaceCursor(column + 1, row + 1);
  ui.console.WriteText(text.substr(0, kWriteLimit));
}

void WriteNumberAt(Ui& ui, int column, int row, int64_t number) {
  ui.console.PlaceCursor(column + 1, row + 1);
  ui.console.WriteText(std::to_string(number));
}

void ClearRow(Ui& ui, int row) {
  ui.console.PlaceCursor(1, row + 1);
  ui.console.ClearToLineEnd();
}

void BlankRun(Ui& ui, int column, int row, int count) {
  ui.console.PlaceCursor(column + 1, row + 1);
  if (count > 0) ui.console.WriteText(std::string(static_cast<size_t>(count), ' '));
}

void Beep(Ui& ui) {
  ui.console.StartTone(kBeepHertz);
  // The wait also presents the screen; without it the tone would be stopped as soon as it began.
  ui.console.WaitMilliseconds(kBeepMilliseconds);
  ui.console.StopTone();
}

void ShowStatusMessage(Ui& ui, std::string_view message) {
  const std::string_view cut = message.substr(0, kStatusLimit);
  const int length = static_cast<int>(cut.size());
  Console& c = ui.console;
  c.SetTextColour(14);
  // Centres the text in 80 columns: 10 characters start at 35, and the longest, 78, at 1.
  const int start = 40 - length / 2;
  BlankRun(ui, start, kStatusRow, length);
  if (length > 0) {
    c.SetTextColour(0);
    c.SetBackground(15);
    WriteAt(ui, start, kStatusRow, cut);
    c.SetBackground(1);
    c.SetTextColour(15);
  } else {
    // An empty message puts back the line of 80 dashes; row 24, counted from 1, is kStatusRow.
    c.PlaceCursor(1, 24);
    c.SetTextColour(14);
    c.WriteText(std::string(40, '-'));
    c.WriteText(std::string(40, '-'));
    c.SetTextColour(15);
  }
}

void DrawKeyBar(Ui& ui) {
  const KeyBarFlags& f = ui.keyBarFlags;
  struct Entry {
    bool shown;
    int column;
    std::string_view text;
  };
  // F3 and F4 share their columns. With both flags set F4 is written last and stays, so the order
  // of the entries counts.
  const Entry legends[] = {{f.f1Help, 3, "=Hilfe"},  {f.f2Info, 14, "=Info"},
                           {f.escEnd, 72, "=Ende"},  {f.f3End, 24, "=Ende"},
                           {f.f4List, 24, "=Liste"}, {f.f5PrinterSelect, 34, "=Druckerwahl"}};
  const Entry keys[] = {{f.f1Help, 1, "F1"}, {f.escEnd, 69, "ESC"}, {f.f2Info, 12, "F2"},
                        {f.f3End, 22, "F3"}, {f.f4List, 22, "F4"},  {f.f5PrinterSelect, 32, "F5"}};
  ClearRow(ui, 24);
  // Legends take the colours current at the call; only the key names get black on cyan.
  for (const Entry& e : legends) {
    if (e.shown) WriteAt(ui, e.column, kKeyBarRow, e.text);
  }
  ui.console.SetBackground(3);
  ui.console.SetTextColour(0);
  for (const Entry& e : keys) {
    if (e.shown) WriteAt(ui, e.column, kKeyBarRow, e.text);
  }
  ui.console.SetBackground(3);
  ui.console.SetTextColour(15);
}

}  // namespace domavex
