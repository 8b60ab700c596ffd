// Runs the real program on the scripted terminal and writes the screen at
// chosen moments as .bin files (80 x 25 cells, row by row, a code page 437
// character byte then an attribute byte), for a renderer to turn into PNG.
//
//   domavex_screenshots OUTPUT_DIR [HELP_FILE]
//
// The program runs in OUTPUT_DIR/work, which holds a copy of the help file
// and a small plain file to convert.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

#include "form/session/program.h"
#include "key_script.h"
#include "platform/files/form_files.h"
#include "platform/terminal/scripted_terminal.h"
#include "platform/terminal/terminal_device.h"

namespace domavex::screenshots {
namespace {

// One screenshot: the program is fed the key script, and the screen is
// taken just before key number captureBefore (0 = the first) is read; for
// a moment taken while it runs, at the poll where that key arrives, before
// the run answers it.
struct Moment {
  const char* name;
  const char* keys;
  int captureBefore;
  bool whilePolling = false;
};

constexpr Moment kMoments[] = {
    {"title", "<Enter>", 0},
    // F1 on page 1: the first of two help pages. The ESC waits for the
    // viewer's read, as a key during the lookup breaks it off.
    {"help", "<Enter><F1><polls:1000000><Esc>", 2},
    // Page 2 of an encryption with the plain file's name typed, before Enter.
    {"form", "<Enter>vbrief.txt<Enter>", 11},
    // The run window half-way, with the count and the markers, as a key
    // meets it.
    {"run", "<Enter>vbrief.txt<Enter>brief.zul<Enter>aa7<polls:2>n", 25, true},
};

constexpr const char* kSampleFile = "brief.txt";

// Larger than a few of the run's blocks, so that a key can meet the run
// half-way.
void WriteSampleFile() {
  std::ofstream out(kSampleFile, std::ios::binary);
  for (int line = 1; line <= 150'000; ++line) out << "Zeile " << line << " eines Beispieltextes\n";
}

// The scripted terminal, for moments taken while polling with a clock that
// moves on at every keyboard poll that finds no key, as a real one does
// while the run works, so that the console presents the run as it goes.
class MovingClockTerminal final : public TerminalDevice {
 public:
  MovingClockTerminal(ScriptedTerminal& inner, bool moving) : inner_(inner), moving_(moving) {}
  void SetArrivalHook(std::function<void()> hook) { arrival_ = std::move(hook); }

  void Present(const ScreenCells& cells, int column, int row) override {
    inner_.Present(cells, column, row);
  }
  bool KeyWaiting() override {
    const bool waiting = inner_.KeyWaiting();
    if (!waiting && moving_) inner_.Sleep(kPollIntervalMs);
    if (waiting && arrival_) arrival_();
    return waiting;
  }
  PcKey ReadKey() override { return inner_.ReadKey(); }
  void WaitForFile(const FileReadiness& readiness) override { inner_.WaitForFile(readiness); }
  uint64_t NowMilliseconds() override { return inner_.NowMilliseconds(); }
  void Sleep(int milliseconds) override { inner_.Sleep(milliseconds); }
  void StartTone(int hertz) override { inner_.StartTone(hertz); }
  void StopTone() override { inner_.StopTone(); }

 private:
  // Longer than the console's present interval.
  static constexpr int kPollIntervalMs = 20;
  ScriptedTerminal& inner_;
  bool moving_;
  std::function<void()> arrival_;
};

bool WriteBin(const ScreenCells& cells, const std::filesystem::path& path) {
  std::ofstream out(path, std::ios::binary);
  for (const auto& row : cells) {
    for (const Cell& cell : row) {
      out.put(static_cast<char>(cell.character));
      out.put(static_cast<char>(cell.attribute));
    }
  }
  return static_cast<bool>(out);
}

// Runs one moment; the program ends when the script runs out of keys.
bool Capture(const Moment& moment, const std::filesystem::path& outputDir) {
  ScriptedTerminal terminal;
  std::string error;
  const auto queued = QueueKeys(terminal, moment.keys, error);
  if (!queued || moment.captureBefore >= *queued) {
    std::cerr << moment.name << ": " << (queued ? "capture index past the script" : error) << '\n';
    return false;
  }
  terminal.SetPollLimit(100'000'000);
  int keysRead = 0;
  bool written = false;
  const auto path = outputDir / (std::string(moment.name) + ".bin");
  auto capture = [&] { written = WriteBin(terminal.PresentedCells(), path); };
  MovingClockTerminal device(terminal, moment.whilePolling);
  terminal.SetBeforeKeyHook([&] {
    if (keysRead++ == moment.captureBefore && !moment.whilePolling) capture();
  });
  device.SetArrivalHook([&] {
    if (keysRead == moment.captureBefore && moment.whilePolling && !written) capture();
  });
  Program program(device);
  try {
    RunProgram(program);
  } catch (const ScriptExhausted&) {
  } catch (const ProgramExit&) {
  } catch (const RunTimeError& e) {
    std::cerr << moment.name << ": Runtime error " << e.code << '\n';
  }
  if (keysRead <= moment.captureBefore) {
    std::cerr << moment.name << ": the program read only " << keysRead << " keys\n";
    return false;
  }
  if (!written) {
    std::cerr << moment.name << ": cannot write " << path.string() << '\n';
    return false;
  }
  std::cout << path.string() << '\n';
  return true;
}

int Main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: domavex_screenshots OUTPUT_DIR [HELP_FILE]\n";
    return 2;
  }
  const auto outputDir = std::filesystem::absolute(argv[1]);
  const auto workDir = outputDir / "work";
  std::filesystem::create_directories(workDir);
  if (argc == 3) {
    std::filesystem::copy_file(argv[2], workDir / "hilfdoma",
                               std::filesystem::copy_options::overwrite_existing);
  }
  std::filesystem::current_path(workDir);
  bool allWritten = true;
  for (const Moment& moment : kMoments) {
    WriteSampleFile();
    allWritten = Capture(moment, outputDir) && allWritten;
  }
  return allWritten ? 0 : 1;
}

}  // namespace
}  // namespace domavex::screenshots

int main(int argc, char** argv) { return domavex::screenshots::Main(argc, argv); }
