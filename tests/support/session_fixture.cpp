/*
 * Runs a whole program on scripted keys inside a temporary folder. SetUp enters that folder and
 * writes the help file before the program runs; Run then goes on until the program ends or the
 * keys are used up. A hook saves the screen text before each key, so the helpers can search
 * earlier screens as well as the last. The working directory belongs to the whole process, so
 * TearDown has to restore it.
 */
#include "support/session_fixture.h"

#include <fstream>
#include <iterator>

#include "platform/terminal/terminal_device.h"
#include "support/screen.h"

namespace domavex::test {

void WriteHelpRecords(const std::filesystem::path& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary);
  for (const std::string& line : lines) {
    // Byte 0 is the length and the next 80 are the text, padded with blanks: "Hilfe zu Feld 1"
    // gives 15, the text and 65 blanks. A longer line is cut at 80.
    std::string record(81, ' ');
    record[0] = static_cast<char>(std::min<size_t>(line.size(), 80));
    record.replace(1, std::min<size_t>(line.size(), 80), line.substr(0, 80));
    out << record;
  }
}

std::string HelpKeyLine(int topic, int field, int page, int marker, int pageCount) {
  char key[32];
  // Each %2d is padded with a blank: topic 1, field 3, page 1, marker 0 and one page give "## 1 3
  // 1##0* 1".
  std::snprintf(key, sizeof key, "##%2d%2d%2d##%d* %d", topic, field, page, marker, pageCount);
  return key;
}

std::string EncryptedHeader(uint8_t version, uint8_t method, uint8_t digit) {
  std::string header = "ZUL";
  header += static_cast<char>(version);
  header += '\0';
  header += static_cast<char>(method);
  header += '\0';
  header += static_cast<char>(digit);
  // Eight bytes are set so far; 72 zeros fill the rest.
  header.resize(80, '\0');
  return header;
}

void FreshProgram::RunScript() {
  try {
    RunProgram(program);
  } catch (const ScriptExhausted&) {
  }
}

void SessionTest::SetUp() {
  previousDirectory_ = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  // A help page for every field, naming its field, and the information.
  std::vector<std::string> lines;
  for (int field = 1; field <= 5; ++field) {
    lines.push_back(HelpKeyLine(1, field, 1, 0, 1));
    lines.push_back("Hilfe zu Feld " + std::to_string(field));
  }
  lines.push_back(HelpKeyLine(2, 1, 1, 0, 1));
  lines.push_back("Programminformation");
  lines.push_back("##");
  WriteHelpRecords(dir / "hilfdoma", lines);
  terminal.SetBeforeKeyHook(
      [this] { screensBeforeKeys.push_back(ScreenText(program.ui.console)); });
}

void SessionTest::TearDown() { std::filesystem::current_path(previousDirectory_); }

std::optional<int> SessionTest::Run() {
  try {
    return RunProgram(program);
  } catch (const ScriptExhausted&) {
    // No value rather than a number, so that it cannot be mistaken for an exit code.
    return std::nullopt;
  } catch (const ProgramExit& exit) {
    return exit.exitCode;
  }
}

void SessionTest::WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(dir / name, std::ios::binary) << bytes;
}

std::string SessionTest::ReadFile(const std::string& name) const {
  std::ifstream in(dir / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool SessionTest::Exists(const std::string& name) const {
  return std::filesystem::exists(dir / name);
}

std::string SessionTest::Row(int row, int from, int to) const {
  return ScreenRow(program.ui.console, row, from, to);
}

bool SessionTest::ShownBeforeSomeKey(std::string_view utf8) const {
  for (const std::string& screen : screensBeforeKeys) {
    if (screen.find(utf8) != std::string::npos) return true;
  }
  return false;
}

bool SessionTest::ScreenContains(std::string_view utf8) const {
  return ScreenText(program.ui.console).find(utf8) != std::string::npos;
}

}  // namespace domavex::test
