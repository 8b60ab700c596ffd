/*
 * Keeps a stack of framed console windows as a chain of records, each owning the one below it. A
 * push turns the old top's frame inactive and notes the console state and covered cells; a pop
 * undoes this in reverse and makes the window beneath active again. OpenWindow adds colours and a
 * cleared area to a push.
 */
#include "form/ui/windows.h"

#include "form/ui/ui.h"

namespace domavex {

int WindowStack::Depth() const {
  int depth = 0;
  for (const WindowRecord* r = top.get(); r; r = r->below.get()) ++depth;
  return depth;
}

namespace {

// Does nothing on an empty stack. The old frame is taken off before the new one is drawn, so
// frames don't nest.
void RedrawTopFrame(Ui& ui, bool active) {
  const WindowRecord* top = ui.windows.top.get();
  if (!top) return;
  ui.console.UnframeWindow();
  if (active) {
    ui.console.FrameWindow(top->title, kActiveFrame, top->titleAttribute, top->frameAttribute);
  } else {
    ui.console.FrameWindow(top->title, kInactiveFrame, top->frameAttribute, top->frameAttribute);
  }
}

}  // namespace

void PushWindow(Ui& ui, int x1, int y1, int x2, int y2, std::string_view title,
                uint8_t titleAttribute, uint8_t frameAttribute) {
  const std::string_view cut = title.substr(0, kWindowTitleLimit);
  RedrawTopFrame(ui, false);
  auto record = std::make_unique<WindowRecord>();
  // The old top was redrawn just above, while the stack still held it; from here the new record
  // owns it.
  record->below = std::move(ui.windows.top);
  record->savedState = ui.console.SaveWindowState();
  record->title = Text(cut);
  record->titleAttribute = titleAttribute;
  record->frameAttribute = frameAttribute;
  // Corners are bytes: only their low 8 bits count.
  ui.console.SetConsoleWindow(x1 & 0xFF, y1 & 0xFF, x2 & 0xFF, y2 & 0xFF);
  // Taken once the new rectangle is set but before its frame is drawn, so the frame is not among
  // the saved cells.
  record->savedCells = ui.console.SaveWindowCells();
  ui.console.FrameWindow(record->title, kActiveFrame, titleAttribute, frameAttribute);
  ui.windows.top = std::move(record);
}

void PopWindow(Ui& ui) {
  std::unique_ptr<WindowRecord> top = std::move(ui.windows.top);
  if (!top) return;
  ui.console.UnframeWindow();
  ui.console.RestoreWindowCells(top->savedCells);
  ui.console.RestoreWindowState(top->savedState);
  // Moving the rest of the chain out first keeps it alive when the popped record is freed on
  // return.
  ui.windows.top = std::move(top->below);
  RedrawTopFrame(ui, true);
}

void OpenWindow(Ui& ui, int x1, int y1, int x2, int y2, int foreground, int background,
                std::string_view title) {
  // The background goes in the high four bits, over foreground 7: background 1 gives 23, or 0x17.
  const auto frameAttribute = static_cast<uint8_t>((background * 16 + 7) & 0xFF);
  PushWindow(ui, x1, y1, x2, y2, title.substr(0, kTextLimitForTitles), 127, frameAttribute);
  ui.console.textAttribute = static_cast<uint8_t>(foreground);
  // Follows the assignment above, which replaces the whole attribute, background included.
  ui.console.SetBackground(background);
  ui.console.ClearWindow();
}

void CloseWindow(Ui& ui) { PopWindow(ui); }

// Drops every record without putting its cells or state back.
void ResetWindows(Ui& ui) {
  ui.console.SetConsoleWindow(1, 1, kScreenColumns, kScreenRows);
  ui.console.PlaceCursor(1, 1);
  ui.windows.top.reset();
}

}  // namespace domavex
