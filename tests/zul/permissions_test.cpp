// A target is no more readable than its source.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "zul/target_mode.h"
#include "zul_runner.h"

namespace domavex::test {
namespace {

namespace fs = std::filesystem;
using zul::ModesForTarget;
using zul::TargetModes;

TEST(TargetModes, NewTargetsTakeTheSourcesBitsAndReplacedOnesAreNarrowed) {
  struct Case {
    std::optional<uint32_t> source;
    std::optional<uint32_t> replaced;
    uint32_t finalBits;  // what the target has in the end, before the umask for new ones
  };
  const Case cases[] = {
      {0600, std::nullopt, 0600}, {0640, std::nullopt, 0640},
      {0755, std::nullopt, 0644}, {std::nullopt, std::nullopt, 0600},
      {0600, 0666, 0600},         {0644, 0600, 0600},
      {0640, 0755, 0640},         {std::nullopt, 0644, 0600},
      {0600, 0777, 0600},         {0750, 0775, 0750},
  };
  for (const Case& c : cases) {
    const TargetModes modes = ModesForTarget(c.source, c.replaced);
    const uint32_t finalBits = modes.exact.value_or(modes.create);
    EXPECT_EQ(finalBits, c.finalBits)
        << std::oct << c.source.value_or(0) << " " << c.replaced.value_or(0);
    EXPECT_EQ(modes.create & ~finalBits, 0u) << "never created wider than it ends";
    if (c.replaced) {
      EXPECT_EQ(modes.create, finalBits & 0600) << "a replacement is its owner's alone until set";
    }
  }
}

uint32_t ModeOf(const fs::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(TargetModes, ZulGivesEachTargetTheRightBits) {
  struct Case {
    const char* what;
    uint32_t sourceMode;
    std::optional<uint32_t> existingMode;
    bool fromStandardInput;
    uint32_t expected;  // under umask 022
  };
  const Case cases[] = {
      {"private source", 0600, std::nullopt, false, 0600},
      {"group-readable source", 0640, std::nullopt, false, 0640},
      {"ordinary source", 0644, std::nullopt, false, 0644},
      {"world-writable source, umask", 0666, std::nullopt, false, 0644},
      {"existing 0666 target narrowed", 0600, 0666, false, 0600},
      {"existing 0777 target loses execute too", 0600, 0777, false, 0600},
      {"execute the source has stays", 0750, 0755, false, 0750},
      {"standard input", 0644, std::nullopt, true, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    WriteWhole(folder.Path() / "a.txt", "Inhalt");
    fs::permissions(folder.Path() / "a.txt", fs::perms(c.sourceMode));
    if (c.existingMode) {
      WriteWhole(folder.Path() / "a.txt.zul", "alt");
      fs::permissions(folder.Path() / "a.txt.zul", fs::perms(*c.existingMode));
    }
    const ZulRun run = c.fromStandardInput ? ZulRun{{"encrypt", "-f", "-o", "a.txt.zul", "-"},
                                                    std::string("Inhalt")}
                                           : ZulRun{{"encrypt", "-f", "a.txt"}, std::nullopt};
    ASSERT_EQ(RunZul(folder.Path(), run).status, 0);
    EXPECT_EQ(ModeOf(folder.Path() / "a.txt.zul"), c.expected)
        << std::oct << ModeOf(folder.Path() / "a.txt.zul");
    // And back: the plain file is as private as the encrypted one (a new
    // file, so with the read and write bits alone).
    fs::remove(folder.Path() / "a.txt");
    ASSERT_EQ(RunZul(folder.Path(), {{"decrypt", "a.txt.zul"}, {}}).status, 0);
    EXPECT_EQ(ModeOf(folder.Path() / "a.txt"), c.expected & 0666);
  }
}

// Only root can give a file to another user, so only root can show it.
// Another user cannot keep the replaced file's group either: the group
// bits, meant for that group, go.
TEST(TargetModes, AReplacedTargetKeepsItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "keeping another user's ownership needs root";
  if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "running as another user needs setpriv";
  struct Case {
    const char* what;
    bool asNobody;
    uint32_t mode;   // of source and replaced target
    uint32_t group;  // of the replaced target
    uint32_t expectedGroup;
    uint32_t expectedMode;
  };
  const Case cases[] = {
      {"root", false, 0600, 65534, 65534, 0600},
      {"another user, a group it is not in", true, 0660, 0, 65534, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    fs::permissions(folder.Path(), fs::perms::all);
    WriteWhole(folder.Path() / "a.txt", "Inhalt");
    if (c.asNobody) {
      ASSERT_EQ(::chown((folder.Path() / "a.txt").c_str(), 65534, 65534), 0);
    }
    fs::permissions(folder.Path() / "a.txt", fs::perms(c.mode));
    WriteWhole(folder.Path() / "a.txt.zul", "alt");
    ASSERT_EQ(::chown((folder.Path() / "a.txt.zul").c_str(), 65534, c.group), 0);
    fs::permissions(folder.Path() / "a.txt.zul", fs::perms(c.mode));
    ASSERT_EQ(RunZul(folder.Path(), {{"encrypt", "-f", "a.txt"}, {}, c.asNobody}).status, 0);
    struct stat st {};
    ASSERT_EQ(::stat((folder.Path() / "a.txt.zul").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, c.expectedGroup);
    EXPECT_EQ(st.st_mode & 07777, c.expectedMode) << std::oct << (st.st_mode & 07777);
    EXPECT_EQ(st.st_size, 86);
  }
}

// As root, a new target is its source's owner's and group's, whichever
// way it is made, and back again; its bits stay those of the source.
// Whoever else converts a file keeps it, and where its group cannot be the
// source's, it has no group bits beyond what everyone may: no more
// readable than the source.
TEST(TargetModes, ANewTargetGetsItsSourcesOwnerWhereTheSystemAllows) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "running as another user needs setpriv";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool asNobody;
    uint32_t sourceOwner;
    uint32_t sourceGroup;
    uint32_t sourceMode;
    uint32_t owner;
    uint32_t group;
    uint32_t mode;
  };
  const Case cases[] = {
      {"root, a small file", {"encrypt", "a.txt"}, false, 65534, 65534, 0640, 65534, 65534, 0640},
      {"root, with --remove",
       {"encrypt", "--remove", "a.txt"},
       false,
       65534,
       0,
       0600,
       65534,
       0,
       0600},
      {"root, from a larger file",
       {"encrypt", "gross"},
       false,
       65534,
       65534,
       0644,
       65534,
       65534,
       0644},
      {"another user, group-readable",
       {"encrypt", "a.txt"},
       true,
       65534,
       0,
       0640,
       65534,
       65534,
       0600},
      {"another user, readable by all",
       {"encrypt", "a.txt"},
       true,
       65534,
       0,
       0644,
       65534,
       65534,
       0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    fs::permissions(folder.Path(), fs::perms::all);
    const std::string source = c.args.back();
    WriteWhole(folder.Path() / source, source == "gross" ? std::string(600'000, 'g') : "Inhalt");
    ASSERT_EQ(::chown((folder.Path() / source).c_str(), c.sourceOwner, c.sourceGroup), 0);
    fs::permissions(folder.Path() / source, fs::perms(c.sourceMode));
    ZulRun run{c.args, std::nullopt, c.asNobody};
    ASSERT_EQ(RunZul(folder.Path(), run).status, 0);
    struct stat st {};
    ASSERT_EQ(::stat((folder.Path() / (source + ".zul")).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.owner);
    EXPECT_EQ(st.st_gid, c.group);
    EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << (st.st_mode & 07777);
    if (c.asNobody) continue;
    fs::remove(folder.Path() / source);
    ASSERT_EQ(RunZul(folder.Path(), {{"decrypt", source + ".zul"}, {}}).status, 0);
    ASSERT_EQ(::stat((folder.Path() / source).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.owner) << "and back";
    EXPECT_EQ(st.st_gid, c.group);
  }
}

// What setfacl and getfacl say, or nothing when they fail.
std::optional<std::string> Shell(const std::string& command) {
  FILE* out = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (out == nullptr) return std::nullopt;
  std::string text;
  char buffer[512];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
  return ::pclose(out) == 0 ? std::optional(text) : std::nullopt;
}

std::string AccessListOf(const fs::path& path) {
  return Shell("getfacl --omit-header --no-effective '" + path.string() + "'").value_or("?");
}

// The owning group kept out, a named user let in: the target gives the
// same and no more, new or replacing a file, and back again; a source
// without a list gives a target without one, whatever its folder's
// default list would add.
TEST(TargetModes, ATargetGivesNoMoreThanItsSourcesAccessList) {
  TempFolder folder;
  WriteWhole(folder.Path() / "a.txt", "Inhalt");
  fs::permissions(folder.Path() / "a.txt", fs::perms(0640));
  if (!Shell("setfacl -m u:nobody:r--,g::--- '" + (folder.Path() / "a.txt").string() + "'")) {
    GTEST_SKIP() << "setfacl is missing (package acl) or this file system keeps no access lists";
  }
  const std::string kept = "user::rw-\nuser:nobody:r--\ngroup::---\nmask::r--\nother::---\n\n";
  ASSERT_EQ(AccessListOf(folder.Path() / "a.txt"), kept);
  ASSERT_EQ(RunZul(folder.Path(), {{"encrypt", "a.txt"}, {}}).status, 0);
  EXPECT_EQ(AccessListOf(folder.Path() / "a.txt.zul"), kept) << "a new target";
  ASSERT_EQ(RunZul(folder.Path(), {{"decrypt", "-o", "b.txt", "a.txt.zul"}, {}}).status, 0);
  EXPECT_EQ(AccessListOf(folder.Path() / "b.txt"), kept) << "and back";

  // Replacing a 0604 file: its mode narrowed to 0600, the list with it.
  WriteWhole(folder.Path() / "c.zul", "alt");
  fs::permissions(folder.Path() / "c.zul", fs::perms(0604));
  ASSERT_EQ(RunZul(folder.Path(), {{"encrypt", "-f", "-o", "c.zul", "a.txt"}, {}}).status, 0);
  EXPECT_EQ(AccessListOf(folder.Path() / "c.zul"),
            "user::rw-\nuser:nobody:---\ngroup::---\nmask::---\nother::---\n\n");

  // On a file system that keeps no lists, the group bits are narrowed to
  // what the list gave the owning group (nothing here).
  ZulRun noLists{{"encrypt", "-o", "e.zul", "a.txt"}, std::nullopt};
  noLists.environment = WithFaults({{"DOMAVEX_FAULT_NO_ACL", "1"}});
  ASSERT_EQ(RunZul(folder.Path(), noLists).status, 0);
  EXPECT_EQ(ModeOf(folder.Path() / "e.zul"), 0600u) << std::oct << ModeOf(folder.Path() / "e.zul");

  fs::create_directory(folder.Path() / "geteilt");
  ASSERT_TRUE(Shell("setfacl -d -m u:nobody:rw- '" + (folder.Path() / "geteilt").string() + "'"));
  WriteWhole(folder.Path() / "d.txt", "Inhalt");
  fs::permissions(folder.Path() / "d.txt", fs::perms(0640));
  ASSERT_EQ(RunZul(folder.Path(), {{"encrypt", "-o", "geteilt", "d.txt"}, {}}).status, 0);
  EXPECT_EQ(AccessListOf(folder.Path() / "geteilt/d.txt.zul"),
            "user::rw-\ngroup::r--\nother::---\n\n")
      << "nothing of the folder's default list";
  // Nor of the list that folders made in it take over from it.
  fs::create_directories(folder.Path() / "baum/unter");
  WriteWhole(folder.Path() / "baum/unter/e.txt", "Inhalt");
  fs::permissions(folder.Path() / "baum/unter/e.txt", fs::perms(0640));
  ASSERT_EQ(RunZul(folder.Path(), {{"encrypt", "-r", "-o", "geteilt", "baum"}, {}}).status, 0);
  EXPECT_EQ(AccessListOf(folder.Path() / "geteilt/baum/unter/e.txt.zul"),
            "user::rw-\ngroup::r--\nother::---\n\n")
      << "a walked file, in a folder made in it";
}

}  // namespace
}  // namespace domavex::test
