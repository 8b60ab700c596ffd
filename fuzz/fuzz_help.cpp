// The help lookup and viewer on any help file with any paging keys. The
// input's first byte says how many key bytes follow; the rest is the help
// file. The script ends with ESC keys, so the viewer must come to its end
// by itself, within the poll and time limits, with the window stack as it
// found it and the key state Accept.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "form/help/help_viewer.h"
#include "form/ui/ui.h"
#include "fuzz_support.h"
#include "platform/files/form_files.h"
#include "platform/terminal/scripted_terminal.h"

namespace {

using domavex::PcKey;
using domavex::fuzz::Require;

// The two pop-ups the form opens help in.
constexpr domavex::HelpWindow kWindows[] = {domavex::kFieldHelpWindow, domavex::kInfoWindow};

// Low three bits: the key; the bits above: polls before it arrives.
PcKey KeyOf(uint8_t byte) {
  namespace scan = domavex::scan;
  switch (byte & 7) {
    case 0:
      return {0, scan::PgDn};
    case 1:
      return {0, scan::PgUp};
    case 2:
      return {27, 0};
    case 3:
      return {15, 0};  // Ctrl+O
    case 4:
      return {3, 0};  // Ctrl+C
    case 5:
      return {0, scan::Home};
    case 6:
      return {0, 0x1B};  // Alt+ESC's scan code
    default:
      return {'a', 0};
  }
}

// Every key read or lookup broken off takes at least one code, so this
// many ESC keys after the script always reach the viewer's key wait.
constexpr int kClosingEscapes = 3;
constexpr size_t kStatusLineIndex = 23;  // screen row 24

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace domavex;
  if (size < 3) return 0;
  const size_t keyCount = std::min<size_t>(data[0] % 32, size - 3);
  const int topic = data[1] % 3 + 1;  // 3: a topic no file uses
  const int field = data[2] % 6 + 1;
  const HelpWindow& window = kWindows[data[1] / 128];
  const uint8_t* keys = data + 3;
  static const std::string path = fuzz::ScratchDirectory() + "/hilfdoma";
  fuzz::WriteBytes(path, keys + keyCount, size - 3 - keyCount);

  ScriptedTerminal terminal;
  for (size_t i = 0; i < keyCount; ++i) terminal.PressAfterPolls(KeyOf(keys[i]), keys[i] >> 3);
  for (int i = 0; i < kClosingEscapes; ++i) terminal.Press({27, 0});
  terminal.SetPollLimit(2'000'000);
  terminal.SetTimeLimit(3'600'000);
  Ui ui{terminal};
  HelpState help;
  IoResult result;
  Require(OpenHelpFileAt(help, path, result), "cannot open the scratch help file");
  // A caller's pop-up beneath, as the form has when it asks for help.
  OpenWindow(ui, 10, 8, 70, 20, 15, 1, "Eingabe");
  const WindowState before = ui.console.SaveWindowState();
  const ScreenCells cellsBefore = ui.console.Cells();

  try {
    ShowHelp(ui, help, window, topic, field);
  } catch (const ScriptExhausted&) {
    Require(false, "the viewer did not end after the closing ESC keys, or ran past the limits");
  } catch (const RunTimeError&) {
    Require(false, "the viewer ended with a run-time error");
  }
  Require(ui.windows.Depth() == 1, "window stack depth differs from before");
  const WindowState after = ui.console.SaveWindowState();
  Require(after.x1 == before.x1 && after.y1 == before.y1 && after.x2 == before.x2 &&
              after.y2 == before.y2,
          "console window not the caller's pop-up afterwards");
  Require(ui.keyState == KeyState::Accept, "key state not Accept afterwards");
  // The pages' windows give back what they covered; only the status line
  // may have changed.
  for (size_t row = 0; row < cellsBefore.size(); ++row) {
    if (row == kStatusLineIndex) continue;
    Require(ui.console.Cells()[row] == cellsBefore[row], "screen not restored after the viewer");
  }
  return 0;
}
