#include "form/help/help_viewer.h"

#include <array>
#include <string>

#include "form/ui/ui.h"

namespace domavex {
namespace {

constexpr uint8_t kPageDown = 15;
constexpr uint8_t kPageUp = 3;
constexpr uint8_t kTitleAttribute = 0x7F;
constexpr uint8_t kFrameAttribute = 0x27;
constexpr int kToneCount = 10;
constexpr int kToneStepHertz = 88;
constexpr int kToneMilliseconds = 10;
constexpr int kToneGapMilliseconds = 250;

constexpr std::array<std::string_view, 4> kLegends = {"Ende=ESC ", "Ende=ESC - Vor=PgDn ",
                                                      "Ende=ESC/Vor=PgDn/Zurück=PgUp"_cp,
                                                      "Ende=ESC - Zurück=PgUp "_cp};

int PageCount(const HelpState& help) {
  const Text& text = help.pageCountText;
  return text.size() == 1 && text[0] >= '0' && text[0] <= '9' ? text[0] - '0' : 0;
}

// The lookup's messages belong on the status line of the whole screen,
// not into a page window or the caller's pop-up that happens to be current.
void LookUp(Ui& ui, HelpState& help, int topic, int field) {
  const WindowState current = ui.console.SaveWindowState();
  ui.console.SetConsoleWindow(1, 1, kScreenColumns, kScreenRows);
  help.searchWraps = 0;
  FindHelpPage(ui, help, topic, field, help.page, help.marker);
  ui.console.RestoreWindowState(current);
}

void OpenHelpPage(Ui& ui, HelpState& help, const HelpWindow& window, int topic, int field, int page,
                  int16_t marker) {
  Text title = " ";
  title.append(PagingLegend(marker)).append(" ").append(std::to_string(page));
  title.append("/").append(help.pageCountText);
  PushWindow(ui, window.left, window.top, window.left + window.width - 1,
             window.top + window.height - 1, title, kTitleAttribute, kFrameAttribute);
  Console& console = ui.console;
  console.textAttribute = 15;
  console.SetBackground(2);
  console.ClearWindow();
  console.SetTextColour(14);
  PrintHelpPage(ui, help, topic, field, page);
}

struct PageWindow {
  HelpWindow window;
  int topic, field;
};

void Open(Ui& ui, HelpState& help, const PageWindow& w) {
  OpenHelpPage(ui, help, w.window, w.topic, w.field, help.page, help.marker);
}

// PgDn opens the next page above the open ones. A lookup broken off by a
// key leaves the viewer on the page it shows, as if PgDn had not come.
void PageForward(Ui& ui, HelpState& help, const PageWindow& w) {
  if (help.marker == SinglePage || help.marker == LastPage) {
    Beep(ui);
    return;
  }
  const int16_t shownMarker = help.marker;
  ++help.page;
  LookUp(ui, help, w.topic, w.field);
  if (help.marker == SearchAborted) {
    --help.page;
    help.marker = shownMarker;
    Beep(ui);
    return;
  }
  ++help.pagesOnTop;
  Open(ui, help, w);
  if (PageCount(help) == help.page) help.marker = LastPage;
}

// PgUp uncovers the page beneath as it was; its lookup only renews the
// marker, so the window is not drawn again.
void PageBack(Ui& ui, HelpState& help, const PageWindow& w) {
  if (help.pagesOnTop == 0) {
    Beep(ui);
    return;
  }
  PopWindow(ui);
  --help.pagesOnTop;
  --help.page;
  LookUp(ui, help, w.topic, w.field);
}

void CloseAll(Ui& ui, HelpState& help) {
  for (int i = 0; i <= help.pagesOnTop; ++i) PopWindow(ui);
  help.pagesOnTop = 0;
}

// After a search that ran long enough to show its message, a falling run
// of tones tells that it is over.
void EndOfSearchTones(Ui& ui, HelpState& help) {
  if (!help.searchTooLong) return;
  if (help.marker == SearchAborted) Beep(ui);
  for (int n = 1; n <= kToneCount; ++n) {
    ui.console.StartTone(kToneStepHertz * n);
    ui.console.WaitMilliseconds(kToneMilliseconds);
    ui.console.StopTone();
    ui.console.WaitMilliseconds(kToneGapMilliseconds);
  }
  Beep(ui);
  help.searchTooLong = false;
}

}  // namespace

std::string_view PagingLegend(int16_t marker) {
  if (marker < SinglePage || marker > LastPage) return kLegends[0];
  return kLegends[static_cast<size_t>(marker - SinglePage)];
}

uint8_t ReadPagingKey(Ui& ui) {
  const uint8_t code = ui.console.ReadKeyCode();
  if (code != 0) return code;
  switch (ui.console.ReadKeyCode()) {
    case scan::PgDn:
      return kPageDown;
    case 0x1B:
      return keycode::Escape;
    case scan::PgUp:
      return kPageUp;
    default:
      return 0;
  }
}

void ShowHelp(Ui& ui, HelpState& help, const HelpWindow& window, int topic, int field) {
  const PageWindow w{window, topic, field};
  help.page = 1;
  help.pagesOnTop = 0;
  LookUp(ui, help, topic, field);
  if (help.marker == SearchAborted) {
    Beep(ui);
  } else {
    Open(ui, help, w);
    for (bool open = true; open;) {
      switch (ReadPagingKey(ui)) {
        case kPageDown:
          PageForward(ui, help, w);
          break;
        case kPageUp:
          PageBack(ui, help, w);
          break;
        case keycode::Escape:
          CloseAll(ui, help);
          open = false;
          break;
        default:
          Beep(ui);
      }
    }
  }
  ui.console.RestoreStartAttribute();
  ui.console.SetTextColour(15);
  ui.console.SetBackground(1);
  ui.keyState = KeyState::Accept;
  EndOfSearchTones(ui, help);
}

void ShowFieldHelp(Ui& ui, HelpState& help, int field) {
  ShowHelp(ui, help, kFieldHelpWindow, kFieldHelpTopic, field);
}

void ShowProgramInfo(Ui& ui, HelpState& help) {
  ShowHelp(ui, help, kInfoWindow, kInfoTopic, kInfoField);
}

}  // namespace domavex
