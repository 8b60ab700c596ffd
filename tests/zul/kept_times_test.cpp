// What a target keeps of its source's times, as gzip, xz and zstd keep
// them: the modification and access times, by every way a target is made
// (written at once, through a temporary file, made durable with --remove or
// as a replacement, converted by the reader threads, decrypted back), and
// the times of every folder a walk mirrors. Standard input and a device
// have none to give.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "zul_runner.h"

namespace domavex::test {
namespace {

namespace fs = std::filesystem;

std::string Encrypted(const std::string& plain) { return test::Encrypted(plain, 2, 0, 1, 1); }

struct Times {
  timespec accessed;
  timespec modified;
};

// Far apart and with nanoseconds of their own, so that neither is taken
// for the other, nor rounded to a second.
Times OldTimes(int seconds) {
  return {{981'173'106 + seconds, 123'456'789}, {917'834'400 + seconds, 987'654'321}};
}

void SetTimes(const fs::path& path, const Times& times) {
  const timespec both[2] = {times.accessed, times.modified};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), both, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::string Shown(const timespec& time) {
  return std::to_string(time.tv_sec) + "." + std::to_string(time.tv_nsec);
}

// The times as "accessed modified", for a message that shows both.
std::string TimesOf(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "missing";
  return Shown(st.st_atim) + " " + Shown(st.st_mtim);
}

std::string TimesOf(const Times& times) {
  return Shown(times.accessed) + " " + Shown(times.modified);
}

TEST(KeptTimes, ATargetHasItsSourcesTimesHoweverItIsMade) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string source;
    std::string bytes;
    std::string target;
    std::optional<std::string> existing;  // a target there before
    std::map<std::string, std::string> faults;
    std::optional<Times> times = {};  // OldTimes(7) when none
  };
  // Times before 1970 with a fraction of a second, whose whole seconds
  // round down.
  const Times before1970{{-2, 500'000'000}, {-86'401, 250'000'000}};
  const std::string large = LargePlain();
  const Case cases[] = {
      {"a small file", {"encrypt", "a"}, "a", "klein", "a.zul", {}, {}},
      {"a few blocks", {"encrypt", "a"}, "a", std::string(600'000, 'm'), "a.zul", {}, {}},
      {"by the reader threads", {"encrypt", "a"}, "a", large, "a.zul", {}, {}},
      {"decrypted", {"decrypt", "b.zul"}, "b.zul", Encrypted("zurück"), "b", {}, {}},
      {"--remove", {"encrypt", "--remove", "a"}, "a", "weg", "a.zul", {}, {}},
      {"-f replacing a file", {"encrypt", "-f", "a"}, "a", "neu", "a.zul", "alt", {}},
      {"named temporary files, --remove",
       {"encrypt", "--remove", "a"},
       "a",
       std::string(600'000, 'n'),
       "a.zul",
       {},
       {{"DOMAVEX_FAULT_NO_TMPFILE", "1"}}},
      {"dated before 1970", {"encrypt", "a"}, "a", "alt", "a.zul", {}, {}, before1970},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    WriteWhole(folder.Path(c.source), c.bytes);
    if (c.existing) WriteWhole(folder.Path(c.target), *c.existing);
    const Times times = c.times.value_or(OldTimes(7));
    SetTimes(folder.Path(c.source), times);
    ZulRun run{c.args, std::nullopt};
    run.environment = WithFaults(c.faults);
    const ZulResult result = RunZul(folder.Path(), run);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(TimesOf(folder.Path(c.target)), TimesOf(times));
  }
}

// Nothing to keep: the target is as new as the conversion.
TEST(KeptTimes, StandardInputAndADeviceGiveNone) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::optional<std::string> input;
  };
  const Case cases[] = {
      {"standard input", {"encrypt", "-o", "t.zul", "-"}, std::string("vom Eingang")},
      {"a character device", {"encrypt", "-o", "t.zul", "/dev/null"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const auto before = std::chrono::system_clock::now() - std::chrono::seconds(2);
    ASSERT_EQ(RunZul(folder.Path(), {c.args, c.input}).status, 0);
    struct stat st {};
    ASSERT_EQ(::stat(folder.Path("t.zul").c_str(), &st), 0);
    EXPECT_GE(std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec), before);
  }
}

// Every folder the walk makes gets its source folder's times once it is
// filled, an empty one and one that holds nothing but folders included,
// however many jobs fill them and whichever removes the sources.
TEST(KeptTimes, AMirroredFolderGetsItsSourceFoldersTimes) {
  const std::vector<std::string> folders = {"t", "t/leer", "t/nur-ordner", "t/nur-ordner/tief",
                                            "t/sub"};
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"encrypt", "-r", "-j", "1", "-o", "aus", "t"},
           {"encrypt", "-r", "-j", "4", "-o", "aus", "t"},
           {"encrypt", "-r", "-j", "4", "--remove", "-o", "aus", "t"}}) {
    SCOPED_TRACE(args[3] + (args.size() > 7 ? " --remove" : ""));
    TempFolder folder;
    for (const auto& inner : folders) fs::create_directories(folder.Path(inner));
    for (int i = 0; i < 30; ++i) {
      WriteWhole(folder.Path("t/f" + std::to_string(i)), "eins");
      WriteWhole(folder.Path("t/sub/g" + std::to_string(i)), "zwei");
    }
    WriteWhole(folder.Path("t/nur-ordner/tief/h"), "drei");
    // From the bottom up, as setting a folder's times changes nothing above it.
    for (size_t i = folders.size(); i-- > 0;) {
      SetTimes(folder.Path(folders[i]), OldTimes(static_cast<int>(i)));
    }
    const ZulResult result = RunZul(folder.Path(), {args, std::nullopt});
    ASSERT_EQ(result.status, 0) << result.err;
    for (size_t i = 0; i < folders.size(); ++i) {
      EXPECT_EQ(TimesOf(folder.Path("aus/" + folders[i])), TimesOf(OldTimes(static_cast<int>(i))))
          << folders[i];
    }
    EXPECT_EQ(ReadWhole(folder.Path("aus/t/nur-ordner/tief/h.zul")), Encrypted("drei"));
  }
}

// A mirror moved away while it is filled, and a link put at its name: the
// link keeps its own times, and the mirror, wherever it is now, is no
// failure of the run.
TEST(KeptTimes, WhatTookAMirrorsNameMeanwhileKeepsItsTimes) {
  TempFolder folder;
  const fs::path real = fs::canonical(folder.Path());
  fs::create_directories(folder.Path("t/sub"));
  WriteWhole(folder.Path("t/sub/x"), "x");
  SetTimes(folder.Path("t/sub"), OldTimes(3));
  const std::string mirror = (real / "aus/t/sub").string();
  ZulRun run{{"encrypt", "-r", "-j", "1", "-o", "aus", "t"}, std::nullopt};
  run.environment =
      WithFaults({{"DOMAVEX_FAULT_BEFORE", "onto " + mirror + "/x.zul"},
                  {"DOMAVEX_FAULT_DO", "rename " + mirror + " " + (real / "aus/t/weg").string() +
                                           " ; symlink fremd " + mirror}});
  const ZulResult result = RunZul(folder.Path(), run);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  ASSERT_TRUE(fs::is_symlink(folder.Path("aus/t/sub")));
  EXPECT_NE(TimesOf(folder.Path("aus/t/sub")), TimesOf(OldTimes(3)));
  EXPECT_EQ(ReadWhole(folder.Path("aus/t/weg/x.zul")), Encrypted("x"));
}

}  // namespace
}  // namespace domavex::test
