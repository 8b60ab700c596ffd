// zul on file systems and disks that misbehave, stood in for by the fault
// library preloaded into it: a file system without unnamed files, a full
// disk, a read error, a source that changes while it is read, a file that
// appears at the target meanwhile; and the calls that make a replacement
// durable. Each fault is tried with unnamed temporary files and with the
// named ones that zul falls back to.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "zul_runner.h"

namespace domavex::test {
namespace {

namespace fs = std::filesystem;

const std::string kOld = "der alte Inhalt";

class ZulFaults : public ::testing::TestWithParam<bool> {
 protected:
  bool Named() const { return GetParam(); }
  // The fault library's settings, with unnamed files refused when the
  // named ones are tried.
  std::map<std::string, std::string> Faults(std::map<std::string, std::string> settings) const {
    if (Named()) settings["DOMAVEX_FAULT_NO_TMPFILE"] = "1";
    return WithFaults(std::move(settings));
  }
  ZulResult Run(const std::vector<std::string>& args, std::map<std::string, std::string> settings) {
    ZulRun run{args, std::nullopt};
    run.environment = Faults(std::move(settings));
    return RunZul(folder.Path(), run);
  }
  std::vector<std::string> Log() const {
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string InFolder(const std::string& name) const { return real.string() + "/" + name; }

  TempFolder folder;
  TempFolder logs;
  const fs::path real = fs::canonical(folder.Path());
  const fs::path log = logs.Path("calls");
};

// The position of the first line that starts with prefix, or the count.
size_t Find(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<size_t>(std::find_if(lines.begin(), lines.end(),
                                          [&](const auto& l) { return l.starts_with(prefix); }) -
                             lines.begin());
}

TEST_P(ZulFaults, AReplacementReachesTheDiskBeforeItsNameAndTheFolderAfter) {
  WriteWhole(folder.Path("a.txt"), "Inhalt");
  WriteWhole(folder.Path("a.txt.zul"), kOld);
  ASSERT_EQ(Run({"encrypt", "-f", "a.txt"}, {{"DOMAVEX_FAULT_LOG", log}}).status, 0);
  const auto calls = Log();
  const size_t fileSynced = Find(calls, "fsync " + InFolder(Named() ? ".zul-" : "#"));
  const size_t renamed = Find(calls, "rename " + InFolder(".zul-"));
  const size_t folderSynced = static_cast<size_t>(
      std::find(calls.begin(), calls.end(), "fsync " + real.string()) - calls.begin());
  ASSERT_LT(renamed, calls.size()) << "renamed into place";
  EXPECT_TRUE(calls[renamed].ends_with(" " + InFolder("a.txt.zul"))) << calls[renamed];
  EXPECT_LT(fileSynced, renamed) << "the file synced before it takes the name";
  EXPECT_GT(folderSynced, renamed) << "the folder synced after";
  EXPECT_LT(folderSynced, calls.size());
  EXPECT_EQ(calls.size(), 3u + (Named() ? 0 : 1)) << "and nothing else (a link first when unnamed)";

  // A new target is no replacement: no sync, with -f or without.
  fs::remove(log);
  fs::remove(folder.Path("a.txt.zul"));
  ASSERT_EQ(Run({"encrypt", "a.txt"}, {{"DOMAVEX_FAULT_LOG", log}}).status, 0);
  ASSERT_EQ(Run({"encrypt", "-f", "-o", "b.zul", "a.txt"}, {{"DOMAVEX_FAULT_LOG", log}}).status, 0);
  for (const auto& call : Log()) EXPECT_FALSE(call.starts_with("fsync")) << call;
  EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"a.txt", "a.txt.zul", "b.zul"}));
}

// In the loop of one thread, and with the reader threads ahead of the
// writer.
TEST_P(ZulFaults, AFullDiskOrAReadErrorLeavesTheOldTargetAndNothingElse) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> settings;
    std::string err;
  };
  const Case cases[] = {
      {"full disk",
       {{"DOMAVEX_FAULT_DISK_BYTES", "100000"}},
       "zul: a.txt: cannot write a.txt.zul: No space left on device\n"},
      {"read error",
       {{"DOMAVEX_FAULT_SOURCE", InFolder("a.txt")}, {"DOMAVEX_FAULT_READ_ERROR", "1"}},
       "zul: a.txt: Input/output error\n"},
  };
  for (const std::string& source : {std::string(size_t{3} << 20, 'z'), LargePlain()}) {
    WriteWhole(folder.Path("a.txt"), source);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(source.size()) + " bytes");
      WriteWhole(folder.Path("a.txt.zul"), kOld);
      const ZulResult result = Run({"encrypt", "-f", "a.txt"}, c.settings);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, c.err);
      EXPECT_EQ(ReadWhole(folder.Path("a.txt.zul")), kOld);
      EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"a.txt", "a.txt.zul"}));
    }
  }
}

// A stream on standard input, and a large file that the reader threads
// convert ahead of a writer slowed down so that the signal comes while it
// writes.
TEST_P(ZulFaults, SigtermLeavesTheOldTargetAndNothingElse) {
  TempFolder sources;
  WriteWhole(sources.Path("gross"), LargePlain());
  for (const bool large : {false, true}) {
    SCOPED_TRACE(large ? "a large file" : "standard input");
    WriteWhole(folder.Path("a.zul"), kOld);
    ZulRun run{{"encrypt", "-f", "-o", "a.zul", large ? sources.Path("gross").string() : "-"},
               std::nullopt};
    run.environment =
        Faults(large ? std::map<std::string, std::string>{{"DOMAVEX_FAULT_WRITE_DELAY_MS", "5"}}
                     : std::map<std::string, std::string>{});
    ZulProcess zul(folder.Path(), run);
    if (large) {
      EXPECT_TRUE(WaitUntil([&] { return HoldsOpen(zul.Pid(), real); })) << "the target is open";
    } else {
      zul.FeedPastThePipe();
    }
    const auto during = NamesIn(folder.Path());
    EXPECT_EQ(during.size(), Named() ? 2u : 1u) << "a named temporary file only when refused";
    if (Named() && during.size() == 2) {
      EXPECT_TRUE(during[0].starts_with(".zul-")) << during[0];
    }
    zul.Signal(SIGTERM);
    EXPECT_EQ(zul.Wait().status, 128 + SIGTERM);
    EXPECT_EQ(ReadWhole(folder.Path("a.zul")), kOld);
    EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"a.zul"}));
  }
}

TEST_P(ZulFaults, ASourceThatChangesWhileItIsReadFails) {
  struct Case {
    const char* what;
    std::string command;
    std::string name;
    std::string source;
    std::string resizedTo;
    bool replacing;
  };
  const std::string big(size_t{1} << 20, 'q');
  const std::string large = LargePlain();
  const std::string grown = std::to_string(large.size() + 5000);
  const Case cases[] = {
      {"cut short while encrypted", "encrypt", "quelle", big, "1000", false},
      {"grown while encrypted, replacing", "encrypt", "quelle", std::string(1000, 'q'), "5000",
       true},
      {"grown while decrypted", "decrypt", "quelle.zul", Encrypted("klein", 2, 0, 3, 3), "500",
       false},
      // The same when the reader threads read it.
      {"large, cut short while encrypted", "encrypt", "quelle", large, "1000", false},
      {"large, grown while encrypted, replacing", "encrypt", "quelle", large, grown, true},
      {"large, grown while decrypted", "decrypt", "quelle.zul", Encrypted(large, 2, 0, 3, 3), grown,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder here;
    WriteWhole(here.Path(c.name), c.source);
    if (c.replacing) WriteWhole(here.Path("ziel"), kOld);
    ZulRun run{{c.command, "-f", "-o", "ziel", c.name}, std::nullopt};
    run.environment = Faults({{"DOMAVEX_FAULT_SOURCE", fs::canonical(here.Path()) / c.name},
                              {"DOMAVEX_FAULT_RESIZE", c.resizedTo}});
    const ZulResult result = RunZul(here.Path(), run);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "zul: " + c.name + ": changed while it was read\n");
    EXPECT_EQ(fs::file_size(here.Path(c.name)), std::stoull(c.resizedTo)) << "it did change";
    std::vector<std::string> left{c.name};
    if (c.replacing) left.push_back("ziel");
    EXPECT_EQ(NamesIn(here.Path()), left) << "no target, no temporary file";
    if (c.replacing) {
      EXPECT_EQ(ReadWhole(here.Path("ziel")), kOld);
    }
  }
}

// Checked once more when the new file takes its name: a file made there
// during the conversion is kept, and said to have appeared.
TEST_P(ZulFaults, AFileThatAppearsAtTheTargetMeanwhileIsKept) {
  ZulRun run{{"encrypt", "-o", "t.zul", "-"}, std::nullopt};
  run.environment = Faults({});
  ZulProcess zul(folder.Path(), run);
  zul.FeedPastThePipe();
  WriteWhole(folder.Path("t.zul"), kOld);
  const ZulResult result = zul.Wait();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "zul: standard input: t.zul appeared during the conversion (-f replaces it)\n");
  EXPECT_EQ(ReadWhole(folder.Path("t.zul")), kOld);
  EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"t.zul"}));
}

// A write that fails on its way to the disk shows at the sync of a batch
// (the whole file system's sync fails, as one of its files did): only the
// file it concerns fails, with its source kept and no target of it left;
// the files beside it are converted and removed, or replace theirs.
TEST_P(ZulFaults, AWriteErrorAtTheSyncFailsItsOwnFileAlone) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool replacing;
  };
  const Case cases[] = {
      {"--remove", {"encrypt", "-r", "-j", "1", "--remove", "t"}, false},
      {"replacing", {"encrypt", "-r", "-j", "1", "-f", "t"}, true},
  };
  // Targets of 90, 100 and 110 bytes: the one of 100 fails.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"a", std::string(10, 'a')}, {"b", std::string(20, 'b')}, {"c", std::string(30, 'c')}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder.Path("t"));
    fs::create_directory(folder.Path("t"));
    for (const auto& [name, plain] : files) {
      WriteWhole(folder.Path("t/" + name), plain);
      if (c.replacing) WriteWhole(folder.Path("t/" + name + ".zul"), kOld);
    }
    const ZulResult result = Run(c.args, {{"DOMAVEX_FAULT_SYNC_ERROR", "100"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "zul: t/b: cannot write t/b.zul: Input/output error\n");
    const std::vector<std::string> left =
        c.replacing ? std::vector<std::string>{"a", "a.zul", "b", "b.zul", "c", "c.zul"}
                    : std::vector<std::string>{"a.zul", "b", "c.zul"};
    EXPECT_EQ(NamesIn(folder.Path("t")), left);
    EXPECT_EQ(ReadWhole(folder.Path("t/b")), files[1].second);
    if (c.replacing) {
      EXPECT_EQ(ReadWhole(folder.Path("t/b.zul")), kOld);
    }
    EXPECT_EQ(ReadWhole(folder.Path("t/a.zul")), Encrypted(files[0].second, 2, 0, 1, 1));
    EXPECT_EQ(ReadWhole(folder.Path("t/c.zul")), Encrypted(files[2].second, 2, 0, 1, 1));
  }
}

// A small file: a write that fails leaves nothing of it, and a file put at
// the name just before it takes the name is kept, unless -f, which
// replaces it.
TEST_P(ZulFaults, ASmallFileLeavesNothingWhenItFailsAndKeepsWhatAppeared) {
  WriteWhole(folder.Path("a.txt"), "Inhalt");
  const ZulResult full = Run({"encrypt", "a.txt"}, {{"DOMAVEX_FAULT_DISK_BYTES", "50"}});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "zul: a.txt: cannot write a.txt.zul: No space left on device\n");
  EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"a.txt"}));

  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string err;
    std::string target;
  };
  const Case cases[] = {
      {"kept",
       {"encrypt", "a.txt"},
       1,
       "zul: a.txt: a.txt.zul appeared during the conversion (-f replaces it)\n",
       kOld},
      {"replaced with -f", {"encrypt", "-f", "a.txt"}, 0, "", Encrypted("Inhalt", 2, 0, 1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(folder.Path("a.txt.zul"));
    WriteWhole(folder.Path("other"), kOld);
    const ZulResult result =
        Run(c.args,
            {{"DOMAVEX_FAULT_BEFORE", "onto " + InFolder("a.txt.zul")},
             {"DOMAVEX_FAULT_DO", "rename " + InFolder("other") + " " + InFolder("a.txt.zul")}});
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(ReadWhole(folder.Path("a.txt.zul")), c.target);
    EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"a.txt", "a.txt.zul"}));
  }
}

// Where the shared sync of a file system is no use (it failed, or the
// file system is one that does not pass it on to its disk, as FUSE), each
// target reaches the disk by its own sync before it takes its name, each
// folder's new entry by its folder's before a source goes, and the
// removal by its folder's sync after it. A failed shared sync is not
// tried again.
TEST_P(ZulFaults, WithoutTheSharedSyncEachFileAndFolderIsSyncedBeforeItsSourceGoes) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> faults;
    size_t sharedSyncs;
  };
  const Case cases[] = {
      {"the shared sync fails", {{"DOMAVEX_FAULT_SYNCFS_ERROR", "1"}}, 1},
      {"a FUSE file system", {{"DOMAVEX_FAULT_FS_TYPE", "65735546"}}, 0},
  };
  const std::vector<std::string> sources = {"t/a/x", "t/a/y", "t/b/z"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder.Path("t"));
    fs::remove(log);
    fs::create_directories(folder.Path("t/a"));
    fs::create_directories(folder.Path("t/b"));
    for (const auto& source : sources) WriteWhole(folder.Path(source), source);
    auto faults = c.faults;
    faults["DOMAVEX_FAULT_LOG"] = log;
    const ZulResult result = Run({"encrypt", "-r", "-j", "1", "--remove", "t"}, faults);
    ASSERT_EQ(result.status, 0) << result.err;
    const auto calls = Log();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const auto& call) { return call.starts_with("syncfs "); }),
              c.sharedSyncs);
    const std::string temporary = Named() ? ".zul-" : "#";
    for (const auto& source : sources) {
      SCOPED_TRACE(source);
      const std::string within = fs::path(source).parent_path().string();
      const size_t goes = Find(calls, "rename " + InFolder(source) + " ");
      ASSERT_LT(goes, calls.size()) << "moved aside to be removed";
      const auto before = std::vector<std::string>(calls.begin(), calls.begin() + goes);
      const auto after = std::vector<std::string>(calls.begin() + goes, calls.end());
      EXPECT_LT(Find(before, "fsync " + InFolder(within + "/" + temporary)), before.size())
          << "a target synced";
      const size_t placed = Find(before, (Named() ? "rename " : "link /proc/self/fd/"));
      EXPECT_LT(placed, before.size()) << "a target placed";
      EXPECT_LT(std::find(before.begin() + static_cast<long>(placed), before.end(),
                          "fsync " + InFolder(within)),
                before.end())
          << "its folder synced after that";
      EXPECT_NE(std::find(after.begin(), after.end(), "fsync " + InFolder(within)), after.end())
          << "the removal synced";
      EXPECT_FALSE(fs::exists(folder.Path(source)));
      EXPECT_EQ(ReadWhole(folder.Path(source + ".zul")), Encrypted(source, 2, 0, 1, 1));
    }
  }
}

// Where there are neither hard links nor a rename that refuses an existing
// name (FAT through FUSE), and where a rename onto one is refused too (an
// SFTP server): a target still takes its name complete, an existing one
// is kept without -f, also one that appears while the target is placed,
// and replaced with it.
TEST_P(ZulFaults, WithoutHardLinksATargetTakesItsNameAndReplacesOnlyWithForce) {
  if (!Named()) GTEST_SKIP() << "a file system without hard links has no unnamed files";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::optional<std::string> existing;  // at a.txt.zul before the run
    std::map<std::string, std::string> faults;
    int status;
    std::string err;
    std::string target;  // what a.txt.zul then holds
  };
  const std::string made = Encrypted("Inhalt", 2, 0, 1, 1);
  const std::map<std::string, std::string> neither = {{"DOMAVEX_FAULT_NO_LINKS", "1"}};
  const auto with = [&](std::map<std::string, std::string> more) {
    more.insert(neither.begin(), neither.end());
    return more;
  };
  const Case cases[] = {
      {"a new target", {"encrypt", "a.txt"}, {}, neither, 0, "", made},
      {"an existing one, kept",
       {"encrypt", "a.txt"},
       kOld,
       neither,
       1,
       "zul: a.txt: a.txt.zul exists (-f replaces it)\n",
       kOld},
      {"one that appears meanwhile, kept",
       {"encrypt", "--remove", "a.txt"},
       {},
       with({{"DOMAVEX_FAULT_BEFORE", "onto " + InFolder("a.txt.zul")},
             {"DOMAVEX_FAULT_DO", "rename " + InFolder("anders") + " " + InFolder("a.txt.zul")}}),
       1,
       "zul: a.txt: a.txt.zul appeared during the conversion (-f replaces it)\n",
       kOld},
      {"an existing one, replaced with -f", {"encrypt", "-f", "a.txt"}, kOld, neither, 0, "", made},
      {"replaced where no rename replaces",
       {"encrypt", "-f", "--remove", "a.txt"},
       kOld,
       with({{"DOMAVEX_FAULT_NO_REPLACE", "1"}}),
       0,
       "",
       made},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& name : NamesIn(folder.Path())) fs::remove(folder.Path(name));
    WriteWhole(folder.Path("a.txt"), "Inhalt");
    WriteWhole(folder.Path("anders"), kOld);
    if (c.existing) WriteWhole(folder.Path("a.txt.zul"), *c.existing);
    const ZulResult result = Run(c.args, c.faults);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(ReadWhole(folder.Path("a.txt.zul")), c.target);
    const bool removed = c.status == 0 && std::ranges::count(c.args, "--remove") > 0;
    EXPECT_EQ(fs::exists(folder.Path("a.txt")), !removed);
    for (const auto& name : NamesIn(folder.Path())) {
      EXPECT_FALSE(name.starts_with(".zul-")) << "a temporary file left: " << name;
    }
  }
}

// A folder whose sync fails fails every target put in it: each source
// stays.
TEST_P(ZulFaults, AFolderThatCannotBeSyncedKeepsTheSourceOfEachOfItsTargets) {
  fs::create_directories(folder.Path("t"));
  for (const char* name : {"a", "b"}) WriteWhole(folder.Path("t") / name, name);
  const ZulResult result = Run({"encrypt", "-r", "-j", "1", "--remove", "t"},
                               {{"DOMAVEX_FAULT_FOLDER_SYNC_ERROR", InFolder("t")}});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "zul: t/a: cannot write t/a.zul: Input/output error\n"
            "zul: t/b: cannot write t/b.zul: Input/output error\n");
  EXPECT_EQ(ReadWhole(folder.Path("t/a")), "a");
  EXPECT_EQ(ReadWhole(folder.Path("t/b")), "b");
}

INSTANTIATE_TEST_SUITE_P(TemporaryFiles, ZulFaults, ::testing::Values(false, true),
                         [](const auto& named) { return named.param ? "Named" : "Unnamed"; });

// Where the kernel lets only root link a file by its descriptor, an unnamed
// target is linked through /proc: a new one, and one that replaces a file.
TEST(ZulLinks, AnUnnamedTargetIsLinkedThroughProcWhereItsDescriptorIsRefused) {
  TempFolder folder;
  const std::string large(600'000, 'g');
  WriteWhole(folder.Path("gross"), large);
  WriteWhole(folder.Path("klein"), "klein");
  WriteWhole(folder.Path("klein.zul"), kOld);
  ZulRun run{{"encrypt", "-f", "--remove", "gross", "klein"}, std::nullopt};
  run.environment = WithFaults({{"DOMAVEX_FAULT_NO_DESCRIPTOR_LINK", "1"}});
  const ZulResult result = RunZul(folder.Path(), run);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadWhole(folder.Path("gross.zul")), Encrypted(large, 2, 0, 1, 1));
  EXPECT_EQ(ReadWhole(folder.Path("klein.zul")), Encrypted("klein", 2, 0, 1, 1));
  EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"gross.zul", "klein.zul"}));
}

}  // namespace
}  // namespace domavex::test
