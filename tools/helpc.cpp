// helpc: compiles the readable help text (UTF-8) into the help file of
// 81-byte code page 437 records that the program reads.
//
// Source format, line by line:
//   # ...                    outside a page: a comment (blank lines too)
//   @page T F P N            begins page P of N of topic T, field F
//   text                     every line up to "@end" (or the next "@page")
//   @end                     ends the page
// The page marker of each key line follows from P and N, so it cannot
// disagree with the pages present. Topic 1 is the help of the form's
// fields, topic 2 the program information.
//
// Usage: helpc SOURCE OUTPUT. Exits 1 with "SOURCE:LINE: reason" on the
// first fault; OUTPUT is then not written.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/cp437.h"
#include "platform/text/utf8.h"

namespace {

using domavex::Text;

constexpr size_t kRecordSize = 81;
constexpr int kMaxPageCount = 8;  // one digit, and 9 is not read as a count

struct PageLimits {
  size_t lineLength;
  size_t lines;
};

struct Page {
  int topic = 0, field = 0, number = 0, count = 0;
  int sourceLine = 0;
  std::vector<Text> lines;
};

struct Fault {
  int line;
  std::string reason;
};

std::optional<PageLimits> LimitsOf(int topic) {
  if (topic == 1) return PageLimits{50, 9};   // help: 51 columns by 10 rows
  if (topic == 2) return PageLimits{65, 16};  // information: 66 by 17
  return std::nullopt;
}

std::optional<Text> ToCp437(const std::string& utf8, std::string& reason) {
  Text out;
  size_t pos = 0;
  while (pos < utf8.size()) {
    const size_t column = out.size() + 1;
    const auto code = domavex::UnicodeToCp437(domavex::DecodeUtf8(utf8, pos));
    if (!code) {
      reason = "character " + std::to_string(column) + " is not in code page 437";
      return std::nullopt;
    }
    if (*code < 0x20 || *code == 0x7F) {
      reason = "character " + std::to_string(column) + " is a control character";
      return std::nullopt;
    }
    out += static_cast<char>(*code);
  }
  return out;
}

std::optional<Page> ParsePageDirective(const std::string& line, int lineNumber,
                                       std::string& reason) {
  std::istringstream in(line.substr(5));
  Page page;
  std::string rest;
  if (!(in >> page.topic >> page.field >> page.number >> page.count) || (in >> rest)) {
    reason = "expected \"@page TOPIC FIELD PAGE COUNT\"";
    return std::nullopt;
  }
  page.sourceLine = lineNumber;
  if (!LimitsOf(page.topic)) {
    reason = "topic must be 1 (help) or 2 (information)";
  } else if (page.field < 1 || page.field > 99 || page.number < 1 || page.number > 99) {
    reason = "field and page must be 1 to 99";
  } else if (page.count < 1 || page.count > kMaxPageCount) {
    reason = "page count must be 1 to " + std::to_string(kMaxPageCount);
  } else {
    return page;
  }
  return std::nullopt;
}

// A fault in the text of a page, if the line breaks a rule.
std::optional<std::string> CheckTextLine(const Page& page, const Text& text) {
  const PageLimits limits = *LimitsOf(page.topic);
  if (text.size() > limits.lineLength) {
    return "line of " + std::to_string(text.size()) + " characters; topic " +
           std::to_string(page.topic) + " allows " + std::to_string(limits.lineLength);
  }
  if (page.lines.size() >= limits.lines) {
    return "page has more than " + std::to_string(limits.lines) + " lines";
  }
  if (text.rfind("##", 0) == 0) return "a text line must not begin with \"##\"";
  return std::nullopt;
}

std::optional<Fault> Parse(std::istream& in, std::vector<Page>& pages) {
  std::string line;
  int lineNumber = 0;
  bool inPage = false;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string reason;
    if (line.rfind("@page", 0) == 0 && (line.size() == 5 || line[5] == ' ')) {
      auto page = ParsePageDirective(line, lineNumber, reason);
      if (!page) return Fault{lineNumber, reason};
      pages.push_back(std::move(*page));
      inPage = true;
    } else if (line == "@end") {
      if (!inPage) return Fault{lineNumber, "\"@end\" outside a page"};
      inPage = false;
    } else if (!inPage) {
      if (!line.empty() && line[0] != '#') return Fault{lineNumber, "text outside a page"};
    } else if (!line.empty() && line[0] == '@') {
      return Fault{lineNumber, "unknown directive"};
    } else {
      const auto text = ToCp437(line, reason);
      if (!text) return Fault{lineNumber, reason};
      if (auto fault = CheckTextLine(pages.back(), *text)) return Fault{lineNumber, *fault};
      pages.back().lines.push_back(*text);
    }
  }
  return std::nullopt;
}

// Every field's pages are 1 to its count, once each, all with that count.
std::optional<Fault> CheckPageCounts(const std::vector<Page>& pages) {
  std::map<std::pair<int, int>, std::vector<const Page*>> fields;
  for (const Page& page : pages) fields[{page.topic, page.field}].push_back(&page);
  for (const auto& [id, group] : fields) {
    const Page& first = *group.front();
    const std::string name =
        "topic " + std::to_string(id.first) + " field " + std::to_string(id.second);
    std::vector<bool> seen(static_cast<size_t>(first.count) + 1, false);
    for (const Page* page : group) {
      if (page->count != first.count) {
        return Fault{page->sourceLine, name + ": page count " + std::to_string(page->count) +
                                           " disagrees with " + std::to_string(first.count)};
      }
      if (page->number > first.count) {
        return Fault{page->sourceLine, name + ": page " + std::to_string(page->number) +
                                           " beyond its page count " + std::to_string(first.count)};
      }
      if (seen[static_cast<size_t>(page->number)]) {
        return Fault{page->sourceLine, name + ": page " + std::to_string(page->number) + " twice"};
      }
      seen[static_cast<size_t>(page->number)] = true;
    }
    for (int n = 1; n <= first.count; ++n) {
      if (!seen[static_cast<size_t>(n)]) {
        return Fault{first.sourceLine, name + ": page count " + std::to_string(first.count) +
                                           " but page " + std::to_string(n) + " is missing"};
      }
    }
  }
  return std::nullopt;
}

std::string TwoDigits(int n) {
  std::string digits = n < 10 ? " " : "";
  return digits.append(std::to_string(n));
}

Text KeyLine(const Page& page) {
  const char* marker = page.count == 1             ? "##0*"
                       : page.number == 1          ? "##1*"
                       : page.number == page.count ? "##3*"
                                                   : "##2*";
  return "##" + TwoDigits(page.topic) + TwoDigits(page.field) + TwoDigits(page.number) + marker +
         " " + std::to_string(page.count);
}

void WriteRecord(std::ostream& out, const Text& line) {
  std::string record(kRecordSize, ' ');
  record[0] = static_cast<char>(line.size());
  record.replace(1, line.size(), line);
  out.write(record.data(), static_cast<std::streamsize>(record.size()));
}

bool WriteHelpFile(const std::string& path, const std::vector<Page>& pages) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const Page& page : pages) {
    WriteRecord(out, KeyLine(page));
    for (const Text& line : page.lines) WriteRecord(out, line);
  }
  WriteRecord(out, "##");  // ends the last page's text
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: helpc SOURCE OUTPUT\n";
    return 2;
  }
  const std::string source = argv[1];
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    std::cerr << source << ": cannot be read\n";
    return 1;
  }
  std::vector<Page> pages;
  auto fault = Parse(in, pages);
  if (!fault) fault = CheckPageCounts(pages);
  if (fault) {
    std::cerr << source << ":" << fault->line << ": " << fault->reason << "\n";
    return 1;
  }
  if (!WriteHelpFile(argv[2], pages)) {
    std::cerr << argv[2] << ": cannot be written\n";
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
