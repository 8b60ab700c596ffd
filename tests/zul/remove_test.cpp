// What --remove leaves of a converted file: nothing under any name zul
// knows of. A source that has other names (hard links), or a named FILE
// that is a symbolic link, would keep the bytes under another name: each
// is refused with its true reason, or with -f converted with a warning
// that says what is left.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "zul_runner.h"

namespace domavex::test {
namespace {

namespace fs = std::filesystem;

const std::string kSecret = "geheim\n";
const std::string kEncrypted = Encrypted(kSecret, 2, 0, 1, 1);

// Each name in the folder and below: its bytes, or "-> TEXT" for a link.
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder);
    if (entry.is_symlink()) {
      contents[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      contents[name] = ReadWhole(entry.path());
    }
  }
  return contents;
}

// The lines sorted, as several jobs write them in the order they finish.
std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

const std::string kOtherName =
    ": it has 1 other name (a hard link), which would keep the plain text: not converted (-f "
    "converts it and removes this name only)";
const std::string kKept =
    ": removed, but the file keeps 1 other name (a hard link), which still holds the plain text";
const std::string kLink =
    ": a symbolic link: --remove would remove the link and leave the file it leads to (name that "
    "file instead)";

TEST(ZulRemove, ASourceWithAnotherNameOrANamedLinkLeavesNoSecretBehind) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> lines;  // standard error, sorted
    std::map<std::string, std::string> after;
  };
  // Before each case: p and q are one file, lnk a link to real; t/x and
  // t/y are one file too.
  const Case cases[] = {
      {"one name, refused", {"encrypt", "--remove", "p"}, 1, {"zul: p" + kOtherName}, {}},
      {"both names, each refused",
       {"encrypt", "--remove", "p", "q"},
       1,
       {"zul: p" + kOtherName, "zul: q" + kOtherName},
       {}},
      {"both names in a walk, each refused",
       {"encrypt", "--remove", "-r", "t"},
       1,
       {"zul: t/x" + kOtherName, "zul: t/y" + kOtherName},
       {}},
      {"one name with -f: converted, removed, and the other name told",
       {"encrypt", "--remove", "-f", "p"},
       0,
       {"zul: p" + kKept},
       {{"p", ""}, {"p.zul", kEncrypted}}},
      {"both names with -f: both go, and nothing is left to tell",
       {"encrypt", "--remove", "-f", "p", "q"},
       0,
       {},
       {{"p", ""}, {"q", ""}, {"p.zul", kEncrypted}, {"q.zul", kEncrypted}}},
      {"both names in a walk with -f",
       {"encrypt", "--remove", "-f", "-r", "t"},
       0,
       {},
       {{"t/x", ""}, {"t/y", ""}, {"t/x.zul", kEncrypted}, {"t/y.zul", kEncrypted}}},
      {"without --remove a file of two names is read like any other",
       {"encrypt", "p"},
       0,
       {},
       {{"p.zul", kEncrypted}}},
      {"a named link, refused", {"encrypt", "--remove", "lnk"}, 1, {"zul: lnk" + kLink}, {}},
      {"a named link, refused with -f too",
       {"encrypt", "--remove", "-f", "lnk"},
       1,
       {"zul: lnk" + kLink},
       {}},
      {"without --remove a named link is followed",
       {"encrypt", "lnk"},
       0,
       {},
       {{"lnk.zul", kEncrypted}}},
  };
  for (const char* jobs : {"1", "8"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", -j " + jobs);
      TempFolder folder;
      WriteWhole(folder.Path("p"), kSecret);
      fs::create_hard_link(folder.Path("p"), folder.Path("q"));
      WriteWhole(folder.Path("real"), kSecret);
      fs::create_symlink("real", folder.Path("lnk"));
      fs::create_directory(folder.Path("t"));
      WriteWhole(folder.Path("t/x"), kSecret);
      fs::create_hard_link(folder.Path("t/x"), folder.Path("t/y"));
      std::map<std::string, std::string> after = Contents(folder.Path());
      // "" in the case's list: that name is gone.
      for (const auto& [name, bytes] : c.after) {
        if (bytes.empty()) {
          after.erase(name);
        } else {
          after[name] = bytes;
        }
      }
      std::vector<std::string> args = c.args;
      args.insert(args.begin() + 1, {"-j", jobs});
      const ZulResult result = RunZul(folder.Path(), {args, std::nullopt});
      EXPECT_EQ(result.status, c.status);
      EXPECT_EQ(SortedLines(result.err), c.lines);
      EXPECT_EQ(Contents(folder.Path()), after);
    }
  }
}

}  // namespace
}  // namespace domavex::test
