// The whole program on a key script made from the input, in a scratch
// directory of a few files that is put back before every run. Before every
// key the window stack must hold its invariants; the run must end in one
// of the program's own ways.
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "form/session/program.h"
#include "form/ui/windows.h"
#include "fuzz_support.h"
#include "platform/files/form_files.h"
#include "platform/terminal/scripted_terminal.h"
#include "platform/terminal/terminal_device.h"

#ifndef DOMAVEX_HELP_FILE
#error "DOMAVEX_HELP_FILE names the help file the build compiles"
#endif

namespace {

namespace fs = std::filesystem;
using domavex::PcKey;
using domavex::fuzz::Require;

std::string Header(uint8_t version, uint8_t method, uint8_t letter, uint8_t digit) {
  std::string header(80, '\0');
  header.replace(0, 3, "ZUL");
  header[3] = static_cast<char>(version);
  header[5] = static_cast<char>(method);
  header[6] = static_cast<char>(letter);
  header[7] = static_cast<char>(digit);
  return header;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One-letter names, so that a typed name finds them easily.
struct ScratchFile {
  const char* name;
  std::string bytes;
};

const std::vector<ScratchFile>& ScratchFiles() {
  static const std::vector<ScratchFile> files = {
      {"a", "Hallo Welt, eine kleine Klartextdatei.\r\n"},
      {"z", Header(2, 0, 0, 3) + "Geheim"},  // automatic, A3
      {"d", Header(2, 1, 0, 5) + "Direkt"},  // direct entry, A5
      {"e", Header(1, 0, 0, 1) + "Alt"},     // version 1
      {"f", std::string(100, 'F')},          // foreign
      {"k", "kurz"},                         // shorter than a header
      {"hilfdoma", ReadWhole(DOMAVEX_HELP_FILE)},
  };
  return files;
}

void RestoreScratchDirectory() {
  const std::string& directory = domavex::fuzz::ScratchDirectory();
  for (const auto& entry : fs::directory_iterator(directory)) fs::remove_all(entry.path());
  for (const ScratchFile& file : ScratchFiles()) {
    domavex::fuzz::WriteBytes(directory + "/" + file.name, file.bytes);
  }
}

// Control bytes stand for the keys they are on a PC keyboard (Enter,
// ESC, backspace); the others give the function and cursor keys.
PcKey SpecialKey(uint8_t byte) {
  namespace scan = domavex::scan;
  static constexpr uint8_t kFunctionKeys[] = {scan::F1, scan::F2, scan::F3, scan::F4, scan::F5,
                                              scan::F6, scan::F7, scan::F8, scan::F9, scan::F10};
  static constexpr uint8_t kCursorKeys[] = {scan::Up,   scan::Down, scan::Left, scan::Right,
                                            scan::Ins,  scan::Del,  scan::Home, scan::End,
                                            scan::PgUp, scan::PgDn};
  if (byte >= 0x01 && byte <= 0x07) return {0, kFunctionKeys[byte - 0x01]};
  if (byte >= 0x0E && byte <= 0x10) return {0, kFunctionKeys[byte - 0x0E + 7]};
  if (byte >= 0x11 && byte <= 0x1A) return {0, kCursorKeys[byte - 0x11]};
  if (byte == 0x08) return {8, 0};
  if (byte == 0x1B) return {27, 0};
  return {13, 0};  // 0x0D and the rest
}

constexpr uint8_t kDelayPrefix = 0x1F;  // the next key arrives after (next byte) polls

// Bytes below 0x20 are the control and extended keys; the rest are typed
// characters, except that '/' becomes '_' so no typed name leaves the
// scratch directory.
void QueueKeys(domavex::ScriptedTerminal& terminal, const uint8_t* data, size_t size) {
  int delay = 0;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t byte = data[i];
    if (byte == kDelayPrefix && i + 1 < size) {
      delay = data[++i];
      continue;
    }
    PcKey key = byte < 0x20 ? SpecialKey(byte) : PcKey{byte == '/' ? uint8_t{'_'} : byte, 0};
    terminal.PressAfterPolls(key, delay);
    delay = 0;
  }
}

struct Rectangle {
  int x1, y1, x2, y2;
  bool Covers(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// Each corner of a window's frame that no window above it covers shows the
// double frame on the top window and the single frame below it.
void CheckCorners(const domavex::Console& console, const std::vector<Rectangle>& outers) {
  for (size_t i = 0; i < outers.size(); ++i) {
    const Rectangle& r = outers[i];
    if (r.x1 < 1 || r.y1 < 1 || r.x2 > domavex::kScreenColumns || r.y2 > domavex::kScreenRows)
      continue;
    const domavex::FrameCharacters& frame =
        i == 0 ? domavex::kActiveFrame : domavex::kInactiveFrame;
    const int corners[4][3] = {{r.x1, r.y1, 0}, {r.x2, r.y1, 2}, {r.x1, r.y2, 5}, {r.x2, r.y2, 7}};
    for (const auto& [x, y, which] : corners) {
      bool covered = false;
      for (size_t above = 0; above < i; ++above) covered = covered || outers[above].Covers(x, y);
      if (covered) continue;
      const uint8_t shown =
          console.Cells()[static_cast<size_t>(y - 1)][static_cast<size_t>(x - 1)].character;
      Require(shown == frame[static_cast<size_t>(which)],
              "a frame corner is not the frame its window should have");
    }
  }
}

// Before every key the program waits for: the current window is the
// inside of the top window, each window's saved cells cover the rectangle
// whose inside the window above it saved as current (strict nesting), the
// frames are as the stack says, and the cursor is inside the window.
void CheckWindows(const domavex::Ui& ui) {
  const domavex::Console& console = ui.console;
  const domavex::WindowRecord* record = ui.windows.top.get();
  int x1 = console.WindowLeft(), y1 = console.WindowTop();
  int x2 = console.WindowRight(), y2 = console.WindowBottom();
  if (!record) {
    Require(x1 == 1 && y1 == 1 && x2 == domavex::kScreenColumns && y2 == domavex::kScreenRows,
            "no window open but the console window is not the whole screen");
  }
  std::vector<Rectangle> outers;  // top first
  for (; record; record = record->below.get()) {
    const size_t outerCells = static_cast<size_t>((x2 - x1 + 3) * (y2 - y1 + 3));
    Require(record->savedCells.size() == 2 * outerCells,
            "a window's saved cells do not match the inside current above it");
    outers.push_back({x1 - 1, y1 - 1, x2 + 1, y2 + 1});
    x1 = record->savedState.x1;
    y1 = record->savedState.y1;
    x2 = record->savedState.x2;
    y2 = record->savedState.y2;
  }
  CheckCorners(console, outers);
  if (console.WindowWidth() < 1 || console.WindowHeight() < 1) return;
  Require(console.CursorColumn() >= console.WindowLeft() &&
              console.CursorColumn() <= console.WindowRight() &&
              console.CursorRow() >= console.WindowTop() &&
              console.CursorRow() <= console.WindowBottom(),
          "cursor outside the current window at a key read");
}

// Passes everything to the scripted terminal and remembers whether the
// key about to be read was seen waiting: such a read takes a key that is
// there (a lookup drops the key that broke it off, with the whole screen
// as its window for the status line) and is no wait for the user.
class WatchedTerminal final : public domavex::TerminalDevice {
 public:
  explicit WatchedTerminal(domavex::ScriptedTerminal& script) : script_(script) {}
  bool ReadIsAWait() const { return !seenWaiting_; }

  void Present(const domavex::ScreenCells& cells, int column, int row) override {
    script_.Present(cells, column, row);
  }
  bool KeyWaiting() override { return seenWaiting_ = script_.KeyWaiting(); }
  PcKey ReadKey() override {
    const PcKey key = script_.ReadKey();
    seenWaiting_ = false;
    return key;
  }
  void WaitForFile(const domavex::FileReadiness& readiness) override {
    script_.WaitForFile(readiness);
  }
  uint64_t NowMilliseconds() override { return script_.NowMilliseconds(); }
  void Sleep(int milliseconds) override { script_.Sleep(milliseconds); }
  void StartTone(int hertz) override { script_.StartTone(hertz); }
  void StopTone() override { script_.StopTone(); }

 private:
  domavex::ScriptedTerminal& script_;
  bool seenWaiting_ = false;
};

}  // namespace

// Typed names are relative: they land in the scratch directory. Entered at
// the first run, after libFuzzer has read its inputs by relative paths;
// give crash artefacts an absolute -artifact_prefix.
static bool EnterScratchDirectory() {
  Require(chdir(domavex::fuzz::ScratchDirectory().c_str()) == 0,
          "cannot enter the scratch directory");
  return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace domavex;
  [[maybe_unused]] static const bool entered = EnterScratchDirectory();
  RestoreScratchDirectory();
  ScriptedTerminal terminal;
  QueueKeys(terminal, data, size);
  terminal.SetPollLimit(5'000'000);
  terminal.SetTimeLimit(24ull * 3'600'000);
  WatchedTerminal watched{terminal};
  Program program{watched};
  terminal.SetBeforeKeyHook([&] {
    if (watched.ReadIsAWait()) CheckWindows(program.ui);
  });
  try {
    Require(RunProgram(program) == 0, "a normal end with an exit code other than 0");
    Require(program.ui.windows.Empty(), "a window left open at the normal end");
  } catch (const ScriptExhausted&) {
    Require(terminal.PendingKeys() == 0, "the run went past the poll or time limit with keys left");
  } catch (const ProgramExit& exit) {
    Require(exit.exitCode == 0, "ProgramExit with an exit code other than 0");
  } catch (const RunTimeError& error) {
    // Creating the target is the one unguarded operation a typed name can
    // make fail here: in the scratch directory only a name of a directory
    // ("." or "..") is refused, with EISDIR.
    Require(error.code == EISDIR, "a run-time error other than creating a directory's name");
  }
  return 0;
}
