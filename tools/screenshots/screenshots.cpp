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
#include <iostream>
#include <string>

#include "key_script.h"
#include "platform/program_exit.h"
#include "platform/scripted_terminal.h"
#include "session/program.h"

namespace domavex::screenshots {
namespace {

// One screenshot: the program is fed the key script, and the screen is
// taken just before key number captureBefore (0 = the first) is read.
struct Moment {
  const char* name;
  const char* keys;
  int captureBefore;
};

constexpr Moment kMoments[] = {
    {"title", "<Enter>", 0},
};

constexpr const char* kSampleFile = "brief.txt";

void WriteSampleFile() {
  std::ofstream out(kSampleFile, std::ios::binary);
  for (int line = 1; line <= 400; ++line) out << "Zeile " << line << " eines Beispieltextes\n";
}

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
  terminal.SetBeforeKeyHook([&] {
    if (keysRead++ == moment.captureBefore) written = WriteBin(terminal.PresentedCells(), path);
  });
  Program program(terminal);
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
