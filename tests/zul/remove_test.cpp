// What --remove leaves of a converted file: nothing under any name zul
// knows of. A source that has other names (hard links), or a named FILE
// that is a symbolic link, would keep the bytes under another name: each
// is refused with its true reason, or with -f converted with a warning
// that says what is left. What a killed run left under zul's temporary
// names is told, and the next run finishes it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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
      {"-q leaves the warning of the other name",
       {"encrypt", "--remove", "-f", "-q", "p"},
       0,
       {"zul: p" + kKept},
       {{"p", ""}, {"p.zul", kEncrypted}}},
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

// A run of zul over the folder t of folder, killed by the fault library at
// the moment named (a path in t ending in "*"), with more settings.
class ZulInterrupted : public ::testing::Test {
 protected:
  ZulResult Run(std::vector<std::string> args, std::map<std::string, std::string> faults = {}) {
    ZulRun run{std::move(args), std::nullopt};
    if (!faults.empty()) run.environment = WithFaults(std::move(faults));
    return RunZul(folder.Path(), run);
  }
  // Kills "encrypt --remove" of t/a at moment (with settings), and gives
  // the one temporary name it leaves in t.
  std::string Killed(const std::vector<std::string>& args, const std::string& moment,
                     std::map<std::string, std::string> settings = {}) {
    fs::remove_all(folder.Path("t"));
    fs::create_directory(folder.Path("t"));
    WriteWhole(folder.Path("t/a"), kSecret);
    settings["DOMAVEX_FAULT_BEFORE"] = moment + " " + (real / "t/.zul-*").string();
    settings["DOMAVEX_FAULT_DO"] = "kill";
    const ZulResult killed = Run(args, settings);
    EXPECT_EQ(killed.status, 128 + SIGKILL) << killed.err;
    for (const std::string& name : NamesIn(folder.Path("t"))) {
      if (name.starts_with(".zul-")) return name;
    }
    ADD_FAILURE() << "no temporary file left";
    return "";
  }

  TempFolder folder;
  const fs::path real = fs::canonical(folder.Path());
};

// Killed between setting the source aside and removing it: the plain text
// is left under a temporary name beside its complete target. A run without
// --remove tells it; one with --remove removes it once converting it gives
// its target's bytes, and keeps and reports one that does not.
TEST_F(ZulInterrupted, ASecondRemoveFinishesAnInterruptedRemoval) {
  struct Case {
    const char* what;
    std::vector<std::string> args;  // "LEFT" stands for the name left in t
    int status;
    std::string err;  // "LEFT" as in args
    bool leftKept;
  };
  const std::string told =
      "zul: t/LEFT: the source of an interrupted --remove, set aside once its target was "
      "complete: the same command with --remove on this folder again removes it\n";
  const std::string kept =
      "zul: t/LEFT: the source of an interrupted --remove, set aside once its target was "
      "complete, is kept: no file in its target's folder holds its converted bytes (compare it "
      "with its target, then remove it or rename it back)\n";
  const std::string removed =
      "zul: t/LEFT: the source of an interrupted --remove, set aside once its target t/a.zul was "
      "complete: removed now\n";
  const Case cases[] = {
      {"a walk without --remove tells it", {"encrypt", "-r", "t"}, 0, told, true},
      {"-q tells it too: its bytes are still there", {"encrypt", "-q", "-r", "t"}, 0, told, true},
      {"a walk with --remove removes it", {"encrypt", "--remove", "-r", "t"}, 0, removed, false},
      {"so does one of eight jobs",
       {"encrypt", "-j", "8", "--remove", "-r", "t"},
       0,
       removed,
       false},
      {"and the same command again, the source named",
       {"encrypt", "--remove", "t/a"},
       1,
       removed + "zul: t/a: No such file or directory\n",
       false},
      {"the leftover named", {"encrypt", "--remove", "t/LEFT"}, 0, removed, false},
      {"another coding type converts it to other bytes: kept",
       {"encrypt", "--remove", "-t", "A5", "-r", "t"},
       1,
       kept,
       true},
      {"decrypt --remove does not take plain text for its own: kept",
       {"decrypt", "--remove", "t/LEFT"},
       1,
       "zul: t/LEFT: the source of an interrupted --remove, set aside once its target was "
       "complete, is kept: not a zul file: too short for a header (80 bytes) (compare it with "
       "its target, then remove it or rename it back)\n",
       true},
  };
  const auto filled = [](std::string text, const std::string& left) {
    for (size_t at; (at = text.find("LEFT")) != std::string::npos;) text.replace(at, 4, left);
    return text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string left = Killed({"encrypt", "--remove", "t/a"}, "unlink");
    ASSERT_TRUE(left.ends_with(".src.tmp")) << left;
    ASSERT_EQ(NamesIn(folder.Path("t")), (std::vector<std::string>{left, "a.zul"}));
    ASSERT_EQ(ReadWhole(folder.Path("t") / left), kSecret);
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(filled(arg, left));
    const ZulResult again = Run(args);
    EXPECT_EQ(again.status, c.status);
    EXPECT_EQ(again.err, filled(c.err, left));
    EXPECT_EQ(ReadWhole(folder.Path("t/a.zul")), kEncrypted) << "the target is intact";
    const std::vector<std::string> after =
        c.leftKept ? std::vector<std::string>{left, "a.zul"} : std::vector<std::string>{"a.zul"};
    EXPECT_EQ(NamesIn(folder.Path("t")), after);
  }
}

// Killed while it writes a target under a temporary name (a file system
// without unnamed files): the next run that writes into the folder removes
// the unfinished target, and converts the source, which stayed.
TEST_F(ZulInterrupted, TheNextRunRemovesAnUnfinishedTarget) {
  const std::map<std::string, std::string> named{{"DOMAVEX_FAULT_NO_TMPFILE", "1"}};
  const std::string told =
      "zul: t/LEFT: an unfinished target that a killed zul left: a zul that writes into this "
      "folder removes it\n";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string err;  // "LEFT" stands for the name left in t
    std::vector<std::string> after;
    const char* target;
  };
  const Case cases[] = {
      {"a walk", {"encrypt", "--remove", "-r", "t"}, "", {"a.zul"}, "t/a.zul"},
      {"the file named again", {"encrypt", "--remove", "t/a"}, "", {"a.zul"}, "t/a.zul"},
      {"a walk into another folder tells it, and leaves it",
       {"encrypt", "-o", "aus", "-r", "t"},
       told,
       {"LEFT", "a"},
       "aus/t/a.zul"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder.Path("aus"));
    const std::string left = Killed({"encrypt", "--remove", "t/a"}, "write", named);
    ASSERT_TRUE(left.ends_with(".tmp") && !left.ends_with(".src.tmp")) << left;
    ASSERT_EQ(NamesIn(folder.Path("t")), (std::vector<std::string>{left, "a"}));
    const ZulResult again = Run(c.args, named);
    EXPECT_EQ(again.status, 0) << again.err;
    std::string err = c.err;
    if (const size_t at = err.find("LEFT"); at != std::string::npos) err.replace(at, 4, left);
    EXPECT_EQ(again.err, err);
    std::vector<std::string> after = c.after;
    std::replace(after.begin(), after.end(), std::string("LEFT"), left);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(NamesIn(folder.Path("t")), after);
    EXPECT_EQ(ReadWhole(folder.Path(c.target)), kEncrypted);
  }
}

// The temporary files of a process that still runs (here: the test's own)
// are its work in progress: no run touches them, and only -v names them.
TEST_F(ZulInterrupted, ALiveProcesssTemporaryFilesAreLeftAlone) {
  fs::create_directory(folder.Path("t"));
  const std::string process = std::to_string(::getpid());
  const std::string setAside = ".zul-" + process + "-1-0.src.tmp";
  const std::string target = ".zul-" + process + "-2-0.tmp";
  WriteWhole(folder.Path("t") / setAside, kSecret);
  WriteWhole(folder.Path("t") / target, "halb");
  WriteWhole(folder.Path("t/a.zul"), kEncrypted);
  for (const char* jobs : {"1", "8"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    const ZulResult result = Run({"encrypt", "-j", jobs, "--remove", "-r", "t"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(NamesIn(folder.Path("t")), (std::vector<std::string>{setAside, target, "a.zul"}));
    EXPECT_EQ(ReadWhole(folder.Path("t") / setAside), kSecret);
    EXPECT_EQ(ReadWhole(folder.Path("t") / target), "halb");
  }
}

}  // namespace
}  // namespace domavex::test
