// zul on real FUSE mounts in the test's own folder: an ext4 image through
// fuse2fs, whose request log shows what reached the server and in which
// order, and a FAT image through fusefat, which has neither hard links nor
// a rename that keeps an existing name. Skipped, with a line saying why,
// where /dev/fuse or the tools are missing.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <set>

#include "batch_tree.h"
#include "fuse_mount.h"
#include "zul_runner.h"

namespace domavex::test {
namespace {

namespace fs = std::filesystem;

std::string Encrypted(const std::string& plain) { return test::Encrypted(plain, 2, 0, 1, 1); }

#define SKIP_WITHOUT(kind) \
  if (const auto missing = FuseMount::Missing(FuseMount::kind)) GTEST_SKIP() << *missing

bool StartsWith(const std::string& line, const std::string& prefix, std::string& rest) {
  if (!line.starts_with(prefix)) return false;
  rest = line.substr(prefix.size());
  return true;
}

// The handle in "name[HANDLE] ..." and what follows it.
std::string Handle(const std::string& rest) { return rest.substr(0, rest.find(']')); }
std::string LastWord(const std::string& line) { return line.substr(line.rfind(' ') + 1); }

bool IsTemporary(const std::string& path) {
  return fs::path(path).filename().string().starts_with(".zul-");
}

// Reads the server's log in turn: which file or folder each handle is,
// which were synced, and when each target took its name; at each source's
// removal (its move aside), its target must have been synced before it
// took its name, and the target's folder after that.
struct RequestOrder {
  std::map<std::string, std::string> handles;  // handle -> path
  std::set<std::string> synced;                // files
  std::map<std::string, size_t> folderSynced;  // folder -> last request index
  std::map<std::string, size_t> placed;        // target -> request index
  size_t sourcesGone = 0;

  void Take(const std::vector<std::string>& requests) {
    for (size_t i = 0; i < requests.size(); ++i) {
      std::string line = requests[i];
      line.erase(0, line.find_first_not_of(' '));
      std::string rest;
      if (StartsWith(line, "create[", rest) || StartsWith(line, "opendir[", rest)) {
        handles[Handle(rest)] = LastWord(rest);
      } else if (StartsWith(line, "fsync[", rest)) {
        synced.insert(handles[Handle(rest)]);
      } else if (StartsWith(line, "fsyncdir[", rest)) {
        folderSynced[handles[Handle(rest)]] = i;
      } else if (StartsWith(line, "link ", rest) || StartsWith(line, "rename ", rest)) {
        Move(rest.substr(0, rest.find(' ')), LastWord(rest), i);
      }
    }
  }

  void Move(const std::string& from, const std::string& to, size_t at) {
    if (IsTemporary(from) && to.ends_with(".zul")) {
      EXPECT_TRUE(synced.contains(from)) << to << " took its name before it was synced";
      placed[to] = at;
    } else if (!IsTemporary(from) && !from.ends_with(".zul") && IsTemporary(to)) {
      ++sourcesGone;
      const std::string target = from + ".zul";
      const std::string folder = fs::path(from).parent_path().string();
      ASSERT_TRUE(placed.contains(target)) << from << " went before its target had its name";
      EXPECT_TRUE(folderSynced.contains(folder) && folderSynced[folder] > placed[target])
          << from << " went before its target's folder was synced";
    }
  }
};

TEST(ZulOnFuse, EachTargetReachesTheServerBeforeItsSourceGoes) {
  SKIP_WITHOUT(Ext4);
  TempFolder folder;
  FuseMount mount(folder.Path(), FuseMount::Ext4);
  ASSERT_TRUE(mount.Mounted());
  constexpr int kFiles = 30;
  for (const char* inner : {"t/a", "t/b"}) {
    fs::create_directories(mount.Root() / inner);
    for (int i = 0; i < kFiles; ++i) {
      WriteWhole(mount.Root() / inner / ("f" + std::to_string(i)), "Inhalt " + std::to_string(i));
    }
  }
  mount.Requests();
  const ZulResult result =
      RunZul(folder.Path(), {{"encrypt", "-j", "1", "-r", "--remove", "mnt/t"}, std::nullopt});
  ASSERT_EQ(result.status, 0) << result.err;
  RequestOrder order;
  order.Take(mount.Requests());
  EXPECT_EQ(order.sourcesGone, 2u * kFiles);
  EXPECT_EQ(order.placed.size(), 2u * kFiles);
  for (const char* inner : {"t/a", "t/b"}) {
    for (int i = 0; i < kFiles; ++i) {
      const fs::path source = mount.Root() / inner / ("f" + std::to_string(i));
      EXPECT_FALSE(fs::exists(source));
      EXPECT_EQ(ReadWhole(source.string() + ".zul"), Encrypted("Inhalt " + std::to_string(i)));
    }
  }
}

// On FAT: each way of converting, with and without an old target there.
TEST(ZulOnFuse, FatTakesEveryConversion) {
  SKIP_WITHOUT(Fat);
  TempFolder folder;
  FuseMount mount(folder.Path(), FuseMount::Fat);
  ASSERT_TRUE(mount.Mounted());
  const fs::path root = mount.Root();
  WriteWhole(root / "a.txt", "Inhalt");
  const auto run = [&](std::vector<std::string> args) {
    return RunZul(root, {std::move(args), std::nullopt});
  };
  ZulResult result = run({"encrypt", "a.txt"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadWhole(root / "a.txt.zul"), Encrypted("Inhalt"));

  // fusefat does not cut a file opened to be written anew.
  fs::remove(root / "a.txt");
  WriteWhole(root / "a.txt", "Neu");
  result = run({"encrypt", "a.txt"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "zul: a.txt: a.txt.zul exists (-f replaces it)\n");
  EXPECT_EQ(ReadWhole(root / "a.txt.zul"), Encrypted("Inhalt"));
  result = run({"encrypt", "-f", "a.txt"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadWhole(root / "a.txt.zul"), Encrypted("Neu"));

  fs::remove(root / "a.txt");
  result = run({"decrypt", "a.txt.zul"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadWhole(root / "a.txt"), "Neu");

  fs::create_directories(root / "t/u");
  for (const char* name : {"t/x", "t/u/y"}) WriteWhole(root / name, name);
  result = run({"encrypt", "-r", "--remove", "t"});
  EXPECT_EQ(result.status, 0) << result.err;
  result = run({"decrypt", "-r", "--remove", "t"});
  EXPECT_EQ(result.status, 0) << result.err;
  for (const char* name : {"t/x", "t/u/y"}) {
    EXPECT_EQ(ReadWhole(root / name), name);
    EXPECT_FALSE(fs::exists(root / (std::string(name) + ".zul")));
  }
  EXPECT_EQ(NamesIn(root / "t"), (std::vector<std::string>{"u", "x"})) << "no temporary left";
}

// FAT matches names whatever their case: two sources whose targets differ
// only in case have one target between them there. The second replaces
// nothing, with -f or without: its source stays, and so does the first
// one's target.
TEST(ZulOnFuse, OnFatATargetThatDiffersOnlyInCaseReplacesNothing) {
  SKIP_WITHOUT(Fat);
  TempFolder folder;
  FuseMount mount(folder.Path(), FuseMount::Fat);
  ASSERT_TRUE(mount.Mounted());
  for (const char* option : {"-v", "-f"}) {
    SCOPED_TRACE(option);
    fs::remove_all(folder.Path("t"));
    fs::remove_all(mount.Root() / "aus");
    fs::create_directories(folder.Path("t"));
    fs::create_directories(mount.Root() / "aus");
    WriteWhole(folder.Path("t/A.txt"), "eins");
    WriteWhole(folder.Path("t/a.txt"), "zwei");
    const ZulResult result = RunZul(
        folder.Path(),
        {{"encrypt", "-j", "1", "-r", option, "--remove", "-o", "mnt/aus", "t"}, std::nullopt});
    EXPECT_EQ(result.status, 1);
    const std::vector<std::string> left = NamesIn(folder.Path("t"));
    ASSERT_EQ(left.size(), 1u) << result.err;
    const std::string gone = left.front() == "a.txt" ? "A.txt" : "a.txt";
    const std::string kept = left.front();
    EXPECT_EQ(ReadWhole(folder.Path("t/" + kept)), kept == "A.txt" ? "eins" : "zwei");
    const auto targets = NamesIn(mount.Root() / "aus/t");
    ASSERT_EQ(targets, (std::vector<std::string>{gone + ".zul"}));
    EXPECT_EQ(ReadWhole(mount.Root() / "aus/t" / targets.front()),
              Encrypted(gone == "A.txt" ? "eins" : "zwei"));
    EXPECT_NE(result.err.find("zul: t/" + kept + ": "), std::string::npos) << result.err;
  }
}

// Killed at each sync, rename, link and removal in turn until a run gets
// through: each source is there, or its complete target.
TEST(ZulOnFuse, AKillAtAnyStepLeavesEachSourceOrItsCompleteTarget) {
  for (const FuseMount::Kind kind : {FuseMount::Ext4, FuseMount::Fat}) {
    SCOPED_TRACE(kind == FuseMount::Ext4 ? "fuse2fs" : "fusefat");
    if (const auto missing = FuseMount::Missing(kind)) {
      std::cout << "[  SKIPPED ] " << *missing << "\n";
      continue;
    }
    TempFolder folder;
    FuseMount mount(folder.Path(), kind);
    ASSERT_TRUE(mount.Mounted());
    const fs::path tree = mount.Root() / "t";
    for (const char* moment : {"sync *", "change *"}) {
      for (int skip = 0;; ++skip) {
        SCOPED_TRACE(std::string(moment) + ", skipping " + std::to_string(skip));
        MakeBatchTree(tree, false);
        ZulRun run{{"encrypt", "-r", "-j", "1", "--remove", "mnt/t"}, std::nullopt};
        run.environment = WithFaults({{"DOMAVEX_FAULT_BEFORE", moment},
                                      {"DOMAVEX_FAULT_SKIP", std::to_string(skip)},
                                      {"DOMAVEX_FAULT_DO", "kill"}});
        const ZulResult result = RunZul(folder.Path(), run);
        ExpectEachSourceOrItsTarget(tree, false);
        if (result.status != 128 + SIGKILL) {
          ASSERT_EQ(result.status, 0) << result.err;
          EXPECT_GT(skip, kBatchFiles) << "a step of each file, and of the folder";
          break;
        }
      }
    }
  }
}

}  // namespace
}  // namespace domavex::test
