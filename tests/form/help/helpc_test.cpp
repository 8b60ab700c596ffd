// The help compiler is run as the build runs it; the shipped help file is
// looked up page by page as the viewer would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "form/help/help_file.h"
#include "help_fixture.h"
#include "platform/text/cp437.h"

namespace domavex {
namespace {

struct Compiled {
  int status;
  std::string message;
  std::string output;  // the bytes written, empty when none
};

Compiled Compile(const std::string& source) {
  const std::string base = test::FixturePath();
  const std::string in = base + ".txt", out = base + ".out", err = base + ".err";
  std::filesystem::remove(out);
  std::ofstream(in, std::ios::binary) << source;
  const std::string command =
      "'" + std::string(DOMAVEX_BUILD_DIR) + "/helpc' '" + in + "' '" + out + "' 2>'" + err + "'";
  Compiled result{std::system(command.c_str()), "", ""};
  std::stringstream message, output;
  message << std::ifstream(err).rdbuf();
  result.message = message.str();
  if (std::ifstream file{out, std::ios::binary}) {
    output << file.rdbuf();
    result.output = output.str();
  }
  return result;
}

std::string Lines(const std::string& line, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += line + "\n";
  return out;
}

TEST(Helpc, CompilesThreeHelpPagesAndInfoRecordForRecord) {
  const Compiled c = Compile(
      "# drei Seiten Hilfe und eine Information\n"
      "@page 1 3 1 3\nEins A\nEins B\nEins C\nEins D\n@end\n"
      "@page 1 3 2 3\nZwei A\nZwei B\nZwei C\n@end\n\n"
      "@page 1 3 3 3\nDrei A\n@end\n"
      "@page 2 1 1 1\nInfo 1\nInfo 2\nInfo 3\nInfo 4\nInfo 5\nInfo 6\nInfo 7\nInfo 8\r\n@end\n");
  EXPECT_EQ(c.status, 0) << c.message;
  EXPECT_EQ(c.output, test::HelpRecords(test::ThreeHelpPagesAndInfo()));
}

TEST(Helpc, WritesCodePage437AndAcceptsLinesAtTheLimit) {
  const Compiled c = Compile("@page 1 1 1 1\nGröße\n" + Lines(std::string(50, 'h'), 8) +
                             "@end\n@page 2 1 1 1\n" + Lines(std::string(65, 'i'), 16) + "@end\n");
  ASSERT_EQ(c.status, 0) << c.message;
  EXPECT_EQ(c.output[kHelpRecordSize], 5);
  EXPECT_EQ(c.output.substr(kHelpRecordSize + 1, 5), "Größe"_cp);
}

TEST(Helpc, RefusesWhatTheWindowsCannotShow) {
  struct Case {
    const char* what;
    std::string source;
    std::string message;
  } cases[] = {
      {"character outside code page 437", "@page 1 1 1 1\nok\nPreis 5 €\n@end\n",
       ":3: character 9 is not in code page 437"},
      {"control character", "@page 1 1 1 1\na\tb\n@end\n",
       ":2: character 2 is a control character"},
      {"help line too long", "@page 1 1 1 1\n" + std::string(51, 'x') + "\n@end\n",
       ":2: line of 51 characters; topic 1 allows 50"},
      {"information line too long", "@page 2 1 1 1\n" + std::string(66, 'x') + "\n@end\n",
       ":2: line of 66 characters; topic 2 allows 65"},
      {"help page too long", "@page 1 1 1 1\n" + Lines("x", 10) + "@end\n",
       ":11: page has more than 9 lines"},
      {"information page too long", "@page 2 1 1 1\n" + Lines("x", 17) + "@end\n",
       ":18: page has more than 16 lines"},
      {"page missing", "@page 1 3 1 3\na\n@end\n@page 1 3 3 3\nc\n@end\n",
       ":1: topic 1 field 3: page count 3 but page 2 is missing"},
      {"counts differ", "@page 1 3 1 2\na\n@end\n@page 1 3 2 3\nb\n@end\n",
       ":4: topic 1 field 3: page count 3 disagrees with 2"},
      {"page beyond its count", "@page 1 2 1 1\na\n@end\n@page 1 2 2 1\nb\n@end\n",
       ":4: topic 1 field 2: page 2 beyond its page count 1"},
      {"count of nine", "@page 1 2 1 9\na\n@end\n", ":1: page count must be 1 to 8"},
      {"line that would end the page", "@page 1 2 1 1\n## nein\n@end\n",
       ":2: a text line must not begin with \"##\""},
      {"text outside a page", "@page 1 2 1 1\na\n@end\nverloren\n", ":4: text outside a page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Compiled result = Compile(c.source);
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.message.find(c.message), std::string::npos) << result.message;
    EXPECT_TRUE(result.output.empty());
  }
}

// The text of the page whose key line was just found, up to the line that
// ends it.
std::vector<Text> PageText(HelpState& help) {
  std::vector<Text> lines;
  while (ReadHelpLine(help) && help.helpLine.rfind("##", 0) != 0) lines.push_back(help.helpLine);
  return lines;
}

// Every field of the form has its help, and the information is there;
// each field's pages are found one after another as PgDn finds them, and
// each page shows whole in its window (9 lines of 50 characters for the
// help, 16 of 65 for the information: a line of the window's full width
// would be followed by an empty row).
TEST(ShippedHelpFile, HoldsEveryFieldAndTheInformationInPagesThatFit) {
  ScriptedTerminal terminal;
  terminal.SetPollLimit(100000);
  Ui ui{terminal};
  HelpState help;
  IoResult result;
  ASSERT_TRUE(OpenHelpFileAt(help, DOMAVEX_BUILD_DIR "/hilfdoma", result));
  struct Field {
    int topic, field;
    size_t lines, lineLength;
  } fields[] = {{1, 1, 9, 50}, {1, 2, 9, 50}, {1, 3, 9, 50},
                {1, 4, 9, 50}, {1, 5, 9, 50}, {2, 1, 16, 65}};
  int longest = 0;
  for (const Field& f : fields) {
    SCOPED_TRACE(f.topic * 10 + f.field);
    int16_t marker = NoMarker;
    FindHelpPage(ui, help, f.topic, f.field, 1, marker);
    ASSERT_NE(marker, SearchAborted);
    const int count = help.pageCountText[0] - '0';
    EXPECT_EQ(marker, count == 1 ? SinglePage : FirstPage);
    for (int page = 1; page <= count; ++page) {
      SCOPED_TRACE(page);
      if (page > 1) {
        help.searchWraps = 0;
        FindHelpPage(ui, help, f.topic, f.field, page, marker);
        EXPECT_EQ(marker, page == count ? LastPage : MiddlePage);
      }
      const std::vector<Text> lines = PageText(help);
      EXPECT_FALSE(lines.empty());
      EXPECT_LE(lines.size(), f.lines);
      for (const Text& line : lines) EXPECT_LE(line.size(), f.lineLength) << Cp437ToUtf8(line);
    }
    longest = std::max(longest, count);
  }
  EXPECT_GE(longest, 3);
  EXPECT_EQ(terminal.BeepCount(), 0);
}

}  // namespace
}  // namespace domavex
