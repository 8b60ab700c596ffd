// Small help files built in the test: records from lines, three help
// pages for field 3 with one information page, and a scripted console to
// look them up on.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "form/help/help_file.h"
#include "form/ui/ui.h"
#include "platform/terminal/scripted_terminal.h"
#include "support/temp_folder.h"

namespace domavex::test {

// One 81-byte record: the length byte, the line, blanks after it.
inline std::string HelpRecord(const Text& line) {
  std::string record(kHelpRecordSize, ' ');
  record[0] = static_cast<char>(line.size());
  record.replace(1, line.size(), line);
  return record;
}

inline std::string HelpRecords(const std::vector<Text>& lines) {
  std::string bytes;
  for (const Text& line : lines) bytes += HelpRecord(line);
  return bytes;
}

// Record 1 to 21: page 1 of 3 with four lines, page 2 with three, page 3
// with one, the single information page with eight, the closing "##".
inline std::vector<Text> ThreeHelpPagesAndInfo() {
  // clang-format off
  return {"## 1 3 1##1* 3", "Eins A", "Eins B", "Eins C", "Eins D",
          "## 1 3 2##2* 3", "Zwei A", "Zwei B", "Zwei C",
          "## 1 3 3##3* 3", "Drei A",
          "## 2 1 1##0* 1", "Info 1", "Info 2", "Info 3", "Info 4",
          "Info 5", "Info 6", "Info 7", "Info 8",
          "##"};
  // clang-format on
}

// A file in the test program's temporary folder named after the running
// test, so that no two tests share one.
inline std::string FixturePath(const std::string& suffix = "") {
  static const TempFolder folder;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name() + suffix;
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return folder.Path(name).string();
}

inline std::string WriteFixture(const std::string& bytes, const std::string& suffix = "") {
  const std::string path = FixturePath(suffix);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path;
}

struct HelpTest : ::testing::Test {
  ScriptedTerminal terminal;
  Ui ui{terminal};
  HelpState help;

  void OpenBytes(const std::string& bytes) {
    IoResult result;
    ASSERT_TRUE(OpenHelpFileAt(help, WriteFixture(bytes), result));
  }
  void OpenLines(const std::vector<Text>& lines) { OpenBytes(HelpRecords(lines)); }
};

}  // namespace domavex::test
