// A whole program on a scripted terminal, in a temporary working
// directory of its own, with keys, files and a look at the screen.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "form/session/program.h"
#include "platform/terminal/scripted_terminal.h"
#include "support/temp_folder.h"

namespace domavex::test {

// Writes a help file of 81-byte records, one per line (code page 437).
void WriteHelpRecords(const std::filesystem::path& path, const std::vector<std::string>& lines);

// The key line of a help page: "##" topic field page, marker, page count.
std::string HelpKeyLine(int topic, int field, int page, int marker, int pageCount);

// The 80-byte header of an encrypted file: "ZUL", version, 0, method,
// letter index 0 ("A") and digit.
std::string EncryptedHeader(uint8_t version, uint8_t method, uint8_t digit);

// Another program of its own beside the fixture's, for a table of cases
// in one test.
struct FreshProgram {
  ScriptedTerminal terminal;
  Program program{terminal};
  // Runs until the script has no more keys.
  void RunScript();
};

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the program until it ends (its exit code) or the script runs out
  // (nullopt): the screen then shows the moment the next key was awaited.
  std::optional<int> Run();

  void Type(std::string_view cp437) { terminal.Type(cp437); }
  void Enter() { terminal.Press({13, 0}); }
  void Escape() { terminal.Press({27, 0}); }
  void Key(uint8_t scanCode) { terminal.PressExtended(scanCode); }
  void TypeLine(std::string_view cp437) {
    Type(cp437);
    Enter();
  }

  void WriteFile(const std::string& name, const std::string& bytes);
  std::string ReadFile(const std::string& name) const;
  bool Exists(const std::string& name) const;

  std::string Row(int row, int from = 1, int to = kScreenColumns) const;
  bool ScreenContains(std::string_view utf8) const;
  // Whether the screen showed the text while the program waited for any
  // key of the script.
  bool ShownBeforeSomeKey(std::string_view utf8) const;
  const Program& State() const { return program; }

  ScriptedTerminal terminal;
  Program program{terminal};
  const TempFolder folder;  // the working directory while the test runs
  const std::filesystem::path dir = folder.Path();
  std::vector<std::string> screensBeforeKeys;  // the screen as each key was read

 private:
  std::filesystem::path previousDirectory_;
};

}  // namespace domavex::test
