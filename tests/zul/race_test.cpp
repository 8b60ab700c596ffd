// zul while other programs change its files: a save by rename or a write
// in place while a source is read and removed, a file made a link or a
// folder moved in the middle of a walk, a kill at the rename, a
// descriptor limit and a file size limit, a folder that may be written but
// not read. The fault library makes each of these come at the one moment
// that matters, every time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "batch_tree.h"
#include "zul_runner.h"

namespace domavex::test {
namespace {

namespace fs = std::filesystem;

std::string Encrypted(const std::string& plain) { return test::Encrypted(plain, 2, 0, 1, 1); }

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class ZulRaces : public ::testing::Test {
 protected:
  // The path the fault library sees for name: from the root, links
  // resolved.
  std::string Real(const std::string& name) const { return (real / name).string(); }
  ZulResult Run(std::vector<std::string> args, std::map<std::string, std::string> faults = {}) {
    ZulRun run{std::move(args), std::nullopt};
    run.environment = WithFaults(std::move(faults));
    return RunZul(folder.Path(), run);
  }

  TempFolder folder;
  const fs::path real = fs::canonical(folder.Path());
};

// An editor saves by writing x.new and renaming it over x. Just before
// zul's removal, or just before it removes the source it has moved aside:
// either way the new version stays, and zul says so when it kept the
// source.
TEST_F(ZulRaces, AnEditorsSaveDuringTheRemovalIsKept) {
  struct Case {
    const char* what;
    std::string before;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"saved before the source is moved aside", "change " + Real("x"), 1,
       "zul: x: converted, but not removed: the name no longer leads to it\n"},
      {"saved while the target takes its name", "change /proc/self/fd/*", 1,
       "zul: x: converted, but not removed: the name no longer leads to it\n"},
      {"saved while it is aside", "change " + Real(".zul-*"), 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder.Path("x.zul"));
    WriteWhole(folder.Path("x"), "alte Fassung");
    WriteWhole(folder.Path("x.new"), "neue Fassung");
    const ZulResult result =
        Run({"encrypt", "--remove", "x"},
            {{"DOMAVEX_FAULT_BEFORE", c.before},
             {"DOMAVEX_FAULT_DO", "rename " + Real("x.new") + " " + Real("x")}});
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(ReadWhole(folder.Path("x")), "neue Fassung");
    EXPECT_EQ(ReadWhole(folder.Path("x.zul")), Encrypted("alte Fassung"));
    EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"x", "x.zul"}));
  }
}

// dd conv=notrunc into the source while it is read: the same size, new
// bytes. The source stays, with the edit, and no target is made.
TEST_F(ZulRaces, AWriteInPlaceWhileTheSourceIsReadKeepsIt) {
  const std::string big(size_t{1} << 20, 'q');
  WriteWhole(folder.Path("quelle"), big);
  const ZulResult result =
      Run({"encrypt", "--remove", "quelle"},
          {{"DOMAVEX_FAULT_SOURCE", Real("quelle")}, {"DOMAVEX_FAULT_OVERWRITE", "bearbeitet"}});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "zul: quelle: changed while it was read\n");
  EXPECT_EQ(ReadWhole(folder.Path("quelle")), "bearbeitet" + big.substr(10));
  EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"quelle"}));
}

// rsync --inplace -t after the read and before the removal: the same
// size and times, new bytes; only the change time tells. The source stays.
TEST_F(ZulRaces, AWriteInPlaceThatPutsTheTimesBackKeepsTheSource) {
  WriteWhole(folder.Path("quelle"), "alte Fassung");
  const ZulResult result = Run({"encrypt", "--remove", "quelle"},
                               {{"DOMAVEX_FAULT_BEFORE", "onto " + Real("quelle.zul")},
                                {"DOMAVEX_FAULT_DO", "rewrite " + Real("quelle") + " neue"}});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "zul: quelle: converted, but not removed: it changed after it was read\n");
  EXPECT_EQ(ReadWhole(folder.Path("quelle")), "neue Fassung");
  EXPECT_EQ(ReadWhole(folder.Path("quelle.zul")), Encrypted("alte Fassung"));
}

// The link at the target's name is swapped, between the look and the
// open, from one to /dev/null for one to another file: that file is not
// the target that was looked at, and is left as it is.
TEST_F(ZulRaces, ATargetLinkSwappedBeforeTheOpenLeavesTheOtherFile) {
  WriteWhole(folder.Path("c"), "Inhalt");
  WriteWhole(folder.Path("fremd"), "fremde Datei");
  fs::create_symlink("/dev/null", folder.Path("aus"));
  const ZulResult result =
      Run({"encrypt", "-o", "aus", "c"},
          {{"DOMAVEX_FAULT_BEFORE", "open " + Real("aus")},
           {"DOMAVEX_FAULT_DO", "symlink " + Real("fremd") + " " + Real("aus")}});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "zul: c: aus changed while it was opened\n");
  EXPECT_EQ(ReadWhole(folder.Path("fremd")), "fremde Datei");
  EXPECT_EQ(fs::read_symlink(folder.Path("aus")), Real("fremd"));
}

// A link to an open descriptor stands for someone's open file: written
// through, as cp does, and never replaced; with --remove it is no target
// of the source's own, so the source stays. A link to nothing is neither
// replaced nor written through. /dev/null is written where it is, and
// with --remove refused before a byte reaches it.
TEST_F(ZulRaces, ALinkToADescriptorIsWrittenThroughAndNeverReplaced) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string err;
    bool written;
  };
  const Case cases[] = {
      {"-f", {"encrypt", "-f", "-o", "ausgabe", "c"}, 0, "", true},
      {"-f --remove",
       {"encrypt", "-f", "--remove", "-o", "ausgabe", "c"},
       1,
       "zul: c: ausgabe leads to a descriptor, not to a file of its own\n",
       false},
      {"a link that leads nowhere, -f",
       {"encrypt", "-f", "-o", "nirgends", "c"},
       1,
       "zul: c: nirgends is a symbolic link that leads nowhere\n",
       false},
      {"--remove into /dev/null",
       {"encrypt", "--remove", "-o", "/dev/null", "c"},
       1,
       "zul: c: /dev/null exists and is not a regular file\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder.Path("out.bin"));
    fs::remove_all(folder.Path("ausgabe"));
    WriteWhole(folder.Path("c"), "Inhalt");
    WriteWhole(folder.Path("out.bin"), "");
    fs::create_symlink("/proc/self/fd/1", folder.Path("ausgabe"));
    if (!fs::is_symlink(folder.Path("nirgends"))) {
      fs::create_symlink("fehlt", folder.Path("nirgends"));
    }
    ZulRun run{c.args, std::nullopt};
    run.outputTo = "out.bin";
    const ZulResult result = RunZul(folder.Path(), run);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_TRUE(fs::is_symlink(folder.Path("ausgabe")));
    EXPECT_TRUE(fs::is_symlink(folder.Path("nirgends")));
    EXPECT_FALSE(fs::exists(folder.Path("fehlt")));
    EXPECT_EQ(ReadWhole(folder.Path("out.bin")), c.written ? Encrypted("Inhalt") : "");
    EXPECT_EQ(ReadWhole(folder.Path("c")), "Inhalt");
  }
}

// Far more one-file folders than the limit has descriptors, with eight
// jobs: every file is converted.
TEST_F(ZulRaces, AWalkStaysWithinTheDescriptorLimit) {
  constexpr int kFolders = 400;
  for (const bool remove : {false, true}) {
    SCOPED_TRACE(remove ? "--remove" : "-f");
    fs::remove_all(folder.Path("baum"));
    for (int i = 0; i < kFolders; ++i) {
      const fs::path here = folder.Path("baum") / std::to_string(i);
      fs::create_directories(here);
      WriteWhole(here / "f", std::to_string(i));
    }
    ZulRun run{{"encrypt", "-r", "-j", "8", remove ? "--remove" : "-f", "baum"}, std::nullopt};
    run.openFiles = 64;
    const ZulResult result = RunZul(folder.Path(), run);
    EXPECT_EQ(result.status, 0) << result.err.substr(0, 300);
    int converted = 0;
    for (int i = 0; i < kFolders; ++i) {
      const fs::path here = folder.Path("baum") / std::to_string(i);
      converted += ReadWhole(here / "f.zul") == Encrypted(std::to_string(i));
      EXPECT_EQ(fs::exists(here / "f"), !remove) << i;
    }
    EXPECT_EQ(converted, kFolders);
  }
}

// Killed between a replacement's temporary file and its rename: the
// temporary file is left complete, the source and the old target as they
// were. The next walk into the folder removes it.
TEST_F(ZulRaces, AWalkRemovesTheTemporaryFileAKillLeft) {
  fs::create_directory(folder.Path("baum"));
  WriteWhole(folder.Path("baum/a"), "neu");
  WriteWhole(folder.Path("baum/a.zul"), "alt");
  const ZulResult killed =
      Run({"encrypt", "-f", "baum/a"}, {{"DOMAVEX_FAULT_NO_TMPFILE", "1"},
                                        {"DOMAVEX_FAULT_BEFORE", "change " + Real("baum/.zul-*")},
                                        {"DOMAVEX_FAULT_DO", "kill"}});
  ASSERT_EQ(killed.status, 128 + SIGKILL);
  const auto left = NamesIn(folder.Path("baum"));
  ASSERT_EQ(left.size(), 3u);
  const std::string temporary = left[0];
  ASSERT_TRUE(temporary.starts_with(".zul-")) << temporary;
  EXPECT_EQ(ReadWhole(folder.Path("baum") / temporary), Encrypted("neu"));

  const ZulResult again = Run({"encrypt", "-r", "-v", "-j", "1", "baum"});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "baum/" + temporary +
                           ": removed: an unfinished target that a killed zul left\n" +
                           "zul: baum/a: baum/a.zul exists (-f replaces it)\n" +
                           "baum/a.zul: skipped: the name ends in .zul\n");
  EXPECT_EQ(NamesIn(folder.Path("baum")), (std::vector<std::string>{"a", "a.zul"}));
  EXPECT_EQ(ReadWhole(folder.Path("baum/a.zul")), "alt");
}

// Killed at any step of a batch, a crash at that moment: each source is
// there as it was, or its target is complete; a replaced target is the old
// one or the complete new one. The steps: the sync of the targets, a
// target taking its name, the sync of their folders, a source moved aside,
// its removal there, the sync of the sources' folders; with one job and
// several, with unnamed and with named temporary files.
TEST_F(ZulRaces, AKillAtAnyStepOfABatchLeavesEachSourceOrItsCompleteTarget) {
  struct Case {
    const char* what;
    std::string moment;
    int skip;
    bool replacing;
    int sources;  // left at their names; -1 where the jobs decide
    int targets;  // complete, new ones
    std::map<std::string, std::string> more = {};
    std::string jobs = "1";
  };
  const std::map<std::string, std::string> named{{"DOMAVEX_FAULT_NO_TMPFILE", "1"}};
  const Case cases[] = {
      {"the targets' sync", "sync *", 0, false, 6, 0},
      {"the third target's link", "change /proc/self/fd/*", 2, false, 6, 2},
      {"the folders' sync", "sync *", 1, false, 6, 6},
      {"the fourth source moved aside", "change " + Real("t/f3"), 0, false, 3, 6},
      {"the fourth source's removal", "unlink " + Real("t/.zul-*"), 3, false, 2, 6},
      {"the sources' folders' sync", "sync *", 2, false, 0, 6},
      {"a named temporary's rename", "change " + Real("t/.zul-*"), 2, false, 6, 2, named},
      {"a removal, three jobs", "unlink " + Real("t/.zul-*"), 3, false, -1, -1, {}, "3"},
      {"a replacement's rename", "change " + Real("t/.zul-*"), 2, true, 6, 2},
      {"a replacement's rename, named temporary files", "change " + Real("t/.zul-*"), 2, true, 6, 2,
       named},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeBatchTree(folder.Path("t"), c.replacing);
    std::map<std::string, std::string> faults = c.more;
    faults["DOMAVEX_FAULT_BEFORE"] = c.moment;
    faults["DOMAVEX_FAULT_SKIP"] = std::to_string(c.skip);
    faults["DOMAVEX_FAULT_DO"] = "kill";
    const ZulResult killed =
        Run({"encrypt", "-r", "-j", c.jobs, c.replacing ? "-f" : "--remove", "t"}, faults);
    ASSERT_EQ(killed.status, 128 + SIGKILL) << killed.err;
    const auto [sources, targets] = ExpectEachSourceOrItsTarget(folder.Path("t"), c.replacing);
    if (c.sources >= 0) {
      EXPECT_EQ(sources, c.sources);
      EXPECT_EQ(targets, c.targets);
    }
  }
}

// On a file system whose shared sync does not reach its disk (FUSE), every
// file and folder is synced by its own: killed at each of those syncs, and
// at each rename, link and removal in turn, until a run gets through.
TEST_F(ZulRaces, AKillAtEachStepWithoutTheSharedSyncLeavesEachSourceOrItsCompleteTarget) {
  for (const char* kind : {"sync *", "change *"}) {
    for (int skip = 0;; ++skip) {
      SCOPED_TRACE(std::string(kind) + ", skipping " + std::to_string(skip));
      MakeBatchTree(folder.Path("t"), false);
      const ZulResult run = Run({"encrypt", "-r", "-j", "1", "--remove", "t"},
                                {{"DOMAVEX_FAULT_FS_TYPE", "65735546"},
                                 {"DOMAVEX_FAULT_BEFORE", kind},
                                 {"DOMAVEX_FAULT_SKIP", std::to_string(skip)},
                                 {"DOMAVEX_FAULT_DO", "kill"}});
      ExpectEachSourceOrItsTarget(folder.Path("t"), false);
      if (run.status != 128 + SIGKILL) {
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_GT(skip, kBatchFiles) << "a step of each file, and of the folder";
        break;
      }
    }
  }
}

// Under ulimit -f the file over the limit fails as on a full disk, and the
// run goes on.
TEST_F(ZulRaces, AFileOverTheSizeLimitFailsAlone) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary files" : "unnamed ones");
    fs::remove_all(folder.Path("aus"));
    fs::create_directory(folder.Path("aus"));
    WriteWhole(folder.Path("gross"), std::string(300'000, 'g'));
    WriteWhole(folder.Path("klein"), "klein");
    ZulRun run{{"encrypt", "-j", "1", "-o", "aus", "gross", "klein"}, std::nullopt};
    run.fileSize = 100'000;
    run.environment =
        WithFaults(named ? std::map<std::string, std::string>{{"DOMAVEX_FAULT_NO_TMPFILE", "1"}}
                         : std::map<std::string, std::string>{});
    const ZulResult result = RunZul(folder.Path(), run);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "zul: gross: cannot write aus/gross.zul: File too large\n");
    EXPECT_EQ(NamesIn(folder.Path("aus")), (std::vector<std::string>{"klein.zul"}));
    EXPECT_EQ(ReadWhole(folder.Path("aus/klein.zul")), Encrypted("klein"));
  }
}

// A folder that may be written and searched but not read (0300), as OUT
// and as the folder of a target whose source goes: the target's new name
// is made durable through its file system, and only then does the source
// go. Root may read any folder, so this runs as nobody.
TEST_F(ZulRaces, AWriteOnlyFolderIsSyncedThroughItsFileSystem) {
  const bool root = ::geteuid() == 0;
  if (root && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "running as root without setpriv";
  TempFolder logs;
  fs::permissions(logs.Path(), fs::perms::all);
  const auto owned = [&](const fs::path& path) {
    if (root) {
      ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
  };
  for (const char* inner : {"quelle", "wo", "baum", "aus"}) {
    fs::create_directory(folder.Path(inner));
    owned(folder.Path(inner));
  }
  WriteWhole(folder.Path("quelle/c"), "Inhalt");
  WriteWhole(folder.Path("baum/d"), "im Baum");
  owned(folder.Path("quelle/c"));
  fs::permissions(folder.Path("wo"), fs::perms(0300));
  fs::permissions(folder.Path("aus"), fs::perms(0300));

  ZulRun run{{"encrypt", "--remove", "-o", "wo", "quelle/c"}, std::nullopt, root};
  run.environment = WithFaults({{"DOMAVEX_FAULT_LOG", logs.Path("calls")}});
  ZulResult result = RunZul(folder.Path(), run);
  EXPECT_EQ(result.status, 0) << result.err;
  const auto calls = LinesOf(ReadWhole(logs.Path("calls")));
  const auto at = [&](const std::string& prefix) {
    return std::find_if(calls.begin(), calls.end(),
                        [&](const auto& line) { return line.starts_with(prefix); }) -
           calls.begin();
  };
  const auto placed = at("link /proc/self/fd/");
  const auto synced = at("syncfs " + Real("wo/"));
  const auto removed = at("rename " + Real("quelle/c") + " ");
  EXPECT_LT(placed, synced) << "the new name first";
  EXPECT_LT(synced, removed) << "on the disk before the source goes";
  EXPECT_LT(removed, static_cast<long>(calls.size())) << "and the source goes";

  // OUT unreadable: only a place to make the mirror in.
  run.args = {"encrypt", "-r", "-o", "aus", "baum"};
  result = RunZul(folder.Path(), run);
  EXPECT_EQ(result.status, 0) << result.err;
  fs::permissions(folder.Path("wo"), fs::perms(0700));
  fs::permissions(folder.Path("aus"), fs::perms(0700));
  EXPECT_EQ(ReadWhole(folder.Path("wo/c.zul")), Encrypted("Inhalt"));
  EXPECT_FALSE(fs::exists(folder.Path("quelle/c")));
  EXPECT_EQ(ReadWhole(folder.Path("aus/baum/d.zul")), Encrypted("im Baum"));
}

// A file made a link between its folder's listing and its open is skipped
// as the link it now is; a folder moved away in the middle of the walk
// ends the walk of its FILE, under the name it had.
TEST_F(ZulRaces, AWalkTakesTheTreeAsItIsWhenItGetsThere) {
  fs::create_directories(folder.Path("t/sub/tief"));
  fs::create_directory(folder.Path("anderswo"));
  WriteWhole(folder.Path("t/a"), "a");
  WriteWhole(folder.Path("t/b"), "b");
  WriteWhole(folder.Path("t/sub/z"), "z");
  WriteWhole(folder.Path("t/sub/tief/f"), "f");
  ZulResult result = Run({"encrypt", "-r", "-v", "-j", "1", "t"},
                         {{"DOMAVEX_FAULT_BEFORE", "open " + Real("t/b")},
                          {"DOMAVEX_FAULT_DO", "symlink a " + Real("t/b")}});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err,
            "t/a -> t/a.zul\nt/b: skipped: a symbolic link\nt/sub/z -> t/sub/z.zul\n"
            "t/sub/tief/f -> t/sub/tief/f.zul\n");
  EXPECT_TRUE(fs::is_symlink(folder.Path("t/b")));
  EXPECT_FALSE(fs::exists(folder.Path("t/b.zul")));

  fs::create_directories(folder.Path("u/sub/tief"));
  WriteWhole(folder.Path("u/sub/z"), "z");
  WriteWhole(folder.Path("u/sub/tief/f"), "f");
  result =
      Run({"encrypt", "-r", "-j", "1", "u"},
          {{"DOMAVEX_FAULT_BEFORE", "open " + Real("u/sub/tief/f")},
           {"DOMAVEX_FAULT_DO", "rename " + Real("u/sub/tief") + " " + Real("anderswo/tief")}});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "zul: u/sub/tief: the walk cannot go back to u/sub (it was moved): the rest of it is "
            "left out\n");
  EXPECT_EQ(NamesIn(folder.Path("anderswo/tief")), (std::vector<std::string>{"f", "f.zul"}));
  EXPECT_EQ(NamesIn(folder.Path("u/sub")), (std::vector<std::string>{"z", "z.zul"}));
}

// The run's end is heard by every job, also by one that goes back to its
// wait just after another thread has taken the signal and before it has
// told the others: two jobs, each waiting for a pipe that is read no
// further.
TEST_F(ZulRaces, AnEndSignalWakesEveryWaitingJob) {
  fs::create_directory(folder.Path("aus"));
  std::vector<int> readers;
  for (const char* name : {"a", "b"}) {
    WriteWhole(folder.Path(name), std::string(size_t{1} << 20, 'x'));
    const fs::path pipe = folder.Path("aus") / (std::string(name) + ".zul");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    readers.push_back(::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  }
  ZulRun run{{"encrypt", "-j", "2", "-o", "aus", "a", "b"}, std::nullopt};
  run.environment = WithFaults({{"DOMAVEX_FAULT_SIGNAL_READ_DELAY_MS", "300"}});
  ZulProcess zul(folder.Path(), run);
  const auto full = [](int fd) {
    int held = 0;
    return ::ioctl(fd, FIONREAD, &held) == 0 && held >= ::fcntl(fd, F_GETPIPE_SZ);
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!(full(readers[0]) && full(readers[1])) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(full(readers[0]) && full(readers[1])) << "both jobs wait for their pipes";
  zul.Signal(SIGTERM);
  EXPECT_TRUE(EndsWithin(zul.Pid(), std::chrono::seconds(10))) << "a job still waits";
  EXPECT_EQ(zul.Wait().status, 128 + SIGTERM);
  for (const int fd : readers) ::close(fd);
}

// Standard error a non-blocking pipe whose reader comes late: every line
// arrives.
TEST_F(ZulRaces, NoLineIsLostToALateReader) {
  constexpr int kFiles = 3000;
  std::vector<std::string> args{"encrypt", "-j", "1"};
  for (int i = 0; i < kFiles; ++i) args.push_back("fehlt" + std::to_string(i));
  int pipe[2];
  ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
  ASSERT_EQ(::fcntl(pipe[1], F_SETFL, O_NONBLOCK), 0);
  std::atomic<bool> ended{false};
  std::string received;
  std::thread reader([&] {
    // Late: only once the pipe is full (no room for another line), or zul
    // is done.
    int held = 0;
    while (!ended && !(::ioctl(pipe[0], FIONREAD, &held) == 0 &&
                       held + 512 >= ::fcntl(pipe[0], F_GETPIPE_SZ))) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    char buffer[65536];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) {
      received.append(buffer, static_cast<size_t>(n));
    }
  });
  ZulRun run{args, std::nullopt};
  run.errorTo = pipe[1];
  const ZulResult result = RunZul(folder.Path(), run);
  ended = true;
  ::close(pipe[1]);
  reader.join();
  ::close(pipe[0]);
  EXPECT_EQ(result.status, 1);
  const auto lines = LinesOf(received);
  ASSERT_EQ(lines.size(), static_cast<size_t>(kFiles));
  EXPECT_EQ(lines.back(),
            "zul: fehlt" + std::to_string(kFiles - 1) + ": No such file or directory");
}

// A target's name too long for its file system, in a mirror folder the run
// made: refused before the first byte is converted (a disk that takes no
// byte would say otherwise).
TEST_F(ZulRaces, ATooLongNameInANewMirrorIsRefusedBeforeTheConversion) {
  const std::string name(252, 'n');
  fs::create_directory(folder.Path("baum"));
  WriteWhole(folder.Path("baum") / name, "Inhalt");
  const ZulResult result =
      Run({"encrypt", "-r", "-o", "aus", "baum"}, {{"DOMAVEX_FAULT_DISK_BYTES", "0"}});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "zul: baum/" + name + ": cannot create aus/baum/" + name +
                            ".zul: File name too long\n");
}

// A file that was made in this run is not converted again, by whatever
// name it is reached: also once it waited in a batch with --remove and was
// put in place there (a descriptor limit that leaves room for a batch of
// one file). --remove takes no named link, so there the file is moved to
// the next source's name just before that is opened.
TEST_F(ZulRaces, AFileMadeInTheRunIsNotConvertedAgainThroughALink) {
  struct Case {
    const char* what;
    const char* option;
    const char* second;  // the name the made file is reached by
    std::map<std::string, std::string> faults;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {"-f, a link", "-f", "l.zul", {}, {"a.zul", "a.zul.zul", "l.zul"}},
      {"--remove, a batch of one",
       "--remove",
       "b.zul",
       {{"DOMAVEX_FAULT_BEFORE", "open " + Real("b.zul")},
        {"DOMAVEX_FAULT_DO", "rename " + Real("a.zul") + " " + Real("b.zul")}},
       {"b.zul"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& name : NamesIn(folder.Path())) fs::remove(folder.Path(name));
    WriteWhole(folder.Path("a.zul.zul"), test::Encrypted(Encrypted("innen"), 2, 0, 1, 1));
    if (c.faults.empty()) fs::create_symlink("a.zul", folder.Path("l.zul"));
    ZulRun run{{"decrypt", c.option, "-j", "1", "a.zul.zul", c.second}, std::nullopt};
    run.environment = WithFaults(c.faults);
    run.openFiles = 28;
    const ZulResult result = RunZul(folder.Path(), run);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "zul: " + std::string(c.second) +
                              ": it was made in this run from a.zul.zul: not converted again\n");
    EXPECT_EQ(NamesIn(folder.Path()), c.left);
    EXPECT_EQ(ReadWhole(folder.Path(c.left.front())), Encrypted("innen"));
  }
}

// Once a folder's files are done, the walk of the last FILE forgets what
// it claimed there, but not the files it made: one moved into a folder
// the walk has still to read is not converted again.
TEST_F(ZulRaces, AFileMadeInTheRunIsNotConvertedAgainAfterItsFolderIsDone) {
  fs::create_directories(folder.Path("t/a"));
  fs::create_directories(folder.Path("t/b"));
  WriteWhole(folder.Path("t/a/x"), "x");
  WriteWhole(folder.Path("t/b/y"), "y");
  const ZulResult result =
      Run({"encrypt", "-r", "-j", "1", "t"},
          {{"DOMAVEX_FAULT_BEFORE", "open " + Real("t/b")},
           {"DOMAVEX_FAULT_DO", "rename " + Real("t/a/x.zul") + " " + Real("t/b/x2")}});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "zul: t/b/x2: it was made in this run: not converted again\n");
  EXPECT_EQ(NamesIn(folder.Path("t/b")), (std::vector<std::string>{"x2", "y", "y.zul"}));
  EXPECT_EQ(ReadWhole(folder.Path("t/b/x2")), Encrypted("x"));
}

// A folder whose claims went and that is then reached again, moved to
// where the walk goes next, is not used again: neither walked a second
// time (its file would be converted twice), nor filled as a mirror (a
// target would replace the source read there).
TEST_F(ZulRaces, AFolderTheRunIsDoneWithIsNotUsedAgain) {
  fs::create_directories(folder.Path("t/a"));
  fs::create_directories(folder.Path("t/b"));
  WriteWhole(folder.Path("t/a/x"), "x");
  ZulResult result = Run({"encrypt", "-r", "-v", "-j", "1", "-o", "aus", "t"},
                         {{"DOMAVEX_FAULT_BEFORE", "open " + Real("t/b")},
                          {"DOMAVEX_FAULT_DO", "rename " + Real("t/a") + " " + Real("t/b/a")}});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "t/a/x -> aus/t/a/x.zul\nt/b/a: skipped: this run walked it already\n");
  EXPECT_EQ(NamesIn(folder.Path("aus/t/b")), std::vector<std::string>{});

  fs::create_directories(folder.Path("u/a"));
  fs::create_directories(folder.Path("u/c"));
  WriteWhole(folder.Path("u/a/x.zul"), Encrypted("a"));
  WriteWhole(folder.Path("u/c/x.zul.zul"), Encrypted(Encrypted("c")));
  result = Run({"decrypt", "-r", "-f", "-j", "1", "-o", "aus", "u"},
               {{"DOMAVEX_FAULT_BEFORE", "open " + Real("u/c")},
                {"DOMAVEX_FAULT_DO", "rename " + Real("u/a") + " " + Real("aus/u/c")}});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "zul: u/c: aus/u/c is a folder this run is done with: its files are left out\n");
  EXPECT_EQ(ReadWhole(folder.Path("aus/u/c/x.zul")), Encrypted("a")) << "the source read there";
  EXPECT_EQ(ReadWhole(folder.Path("aus/u/a/x")), "a");
}

// Source and target on two file systems, with the same inode number: two
// files, converted. Standard input comes from a file of a kernel file
// system whose inode number is that of /dev/null.
TEST_F(ZulRaces, TheSameInodeOnAnotherFileSystemIsAnotherFile) {
  struct stat null {};
  ASSERT_EQ(::stat("/dev/null", &null), 0);
  std::optional<fs::path> twin;
  for (const char* top : {"/sys/fs/cgroup", "/sys/kernel", "/proc/sys"}) {
    std::error_code error;
    for (fs::recursive_directory_iterator entry(top, error), end; !twin && entry != end;
         entry.increment(error)) {
      if (entry.depth() > 2) entry.disable_recursion_pending();
      struct stat st {};
      if (::lstat(entry->path().c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          st.st_ino == null.st_ino && st.st_dev != null.st_dev &&
          ::access(entry->path().c_str(), R_OK) == 0) {
        twin = entry->path();
      }
    }
    if (twin) break;
  }
  if (!twin) GTEST_SKIP() << "no file on another file system has /dev/null's inode number";
  ZulRun run{{"encrypt", "-o", "/dev/null", "-"}, std::nullopt};
  run.inputFrom = *twin;
  const ZulResult result = RunZul(folder.Path(), run);
  EXPECT_EQ(result.status, 0) << *twin << ": " << result.err;
  EXPECT_EQ(result.err, "");
}

// Standard input that a shell has read partway into a file is the rest of
// that file, whatever the file's size says.
TEST_F(ZulRaces, StandardInputStartsWhereItWasLeft) {
  WriteWhole(folder.Path("eingabe"), "Kopf:der Rest");
  ZulRun run{{"encrypt", "-o", "rest.zul", "-"}, std::nullopt};
  run.inputFrom = folder.Path("eingabe");
  run.inputSkip = 5;
  const ZulResult result = RunZul(folder.Path(), run);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadWhole(folder.Path("rest.zul")), Encrypted("der Rest"));
}

}  // namespace
}  // namespace domavex::test
