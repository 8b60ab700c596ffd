// The stack of framed pop-up windows. Pushing saves the covered cells and
// frames the rectangle; popping puts them back with the console state from
// before. Only the top window has a double frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "form/ui/console.h"

namespace domavex {

inline constexpr FrameCharacters kActiveFrame = {0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC};
inline constexpr FrameCharacters kInactiveFrame = {0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9};
inline constexpr size_t kWindowTitleLimit = 63;
inline constexpr size_t kTextLimitForTitles = 80;

struct WindowRecord {
  std::unique_ptr<WindowRecord> below;
  WindowState savedState;
  Text title;
  uint8_t titleAttribute = 0;
  uint8_t frameAttribute = 0;
  std::vector<uint8_t> savedCells;
};

struct WindowStack {
  std::unique_ptr<WindowRecord> top;
  bool Empty() const { return !top; }
  int Depth() const;
};

struct Ui;

void PushWindow(Ui& ui, int x1, int y1, int x2, int y2, std::string_view title,
                uint8_t titleAttribute, uint8_t frameAttribute);
void PopWindow(Ui& ui);
void OpenWindow(Ui& ui, int x1, int y1, int x2, int y2, int foreground, int background,
                std::string_view title);
void CloseWindow(Ui& ui);
void ResetWindows(Ui& ui);

}  // namespace domavex
