// zul -r over whole trees, run for real: which targets a tree gets beside
// its files or mirrored under OUT (names, bytes, permission bits), what is
// skipped, that a second run changes nothing and decrypting gives the tree
// back; one job or eight alike; a failure or an end signal in the middle.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "zul_runner.h"

namespace domavex::test {
namespace {

namespace fs = std::filesystem;

// Each entry of a tree on one line: its kind, permission bits and bytes
// (long ones by size and a hash), or where a link leads.
using Snapshot = std::map<std::string, std::string>;

std::string Shown(const std::string& bytes) {
  if (bytes.size() <= 40) return "'" + bytes + "'";
  return std::to_string(bytes.size()) + " bytes, hash " +
         std::to_string(std::hash<std::string>()(bytes));
}

std::string Octal(uint32_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", mode);
  return text;
}

std::string File(uint32_t mode, const std::string& bytes) {
  return "file " + Octal(mode) + " " + Shown(bytes);
}
std::string Folder(uint32_t mode) { return "folder " + Octal(mode); }

// strict adds the inode and the time of the last change, so that "changes
// nothing" means that nothing was written either.
Snapshot SnapshotOf(const fs::path& root, bool strict = false) {
  Snapshot snapshot;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().string().substr(root.string().size() + 1);
    struct stat st {};
    ::lstat(entry.path().c_str(), &st);
    const uint32_t mode = st.st_mode & 07777;
    std::string line;
    if (S_ISDIR(st.st_mode)) line = Folder(mode);
    if (S_ISREG(st.st_mode)) line = File(mode, ReadWhole(entry.path()));
    if (S_ISLNK(st.st_mode)) line = "link to " + fs::read_symlink(entry.path()).string();
    if (S_ISFIFO(st.st_mode)) line = "pipe";
    if (strict) {
      line += " inode " + std::to_string(st.st_ino) + " changed " +
              std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
    }
    snapshot[name] = line;
  }
  return snapshot;
}

std::multiset<std::string> LinesOf(const std::string& text) {
  std::multiset<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

std::string Encrypted(const std::string& plain) { return test::Encrypted(plain, 2, 0, 1, 1); }

// The small tree: nested and empty folders, a hidden file, names with a
// blank and with a byte that is no UTF-8, an empty file and one larger
// than a block, links to a file and a folder, a named pipe; and, where
// the run can write nothing beside its files, a folder that may not be
// written.
struct TreeFile {
  std::string path;
  std::string bytes;
  uint32_t mode;
};
const std::string kNoUtf8 = "n\xffme";
const std::string kNoUtf8Quoted = "n'$'\\377''me";  // within the quotes of its path
const std::vector<TreeFile> kFiles = {
    {"a.txt", "Inhalt von a\n", 0640},
    {".versteckt", "versteckt\n", 0600},
    {"mit blank", "ein Blank im Namen\n", 0644},
    {kNoUtf8, "kein UTF-8 im Namen\n", 0644},
    {"sub/b.txt", std::string(300'000, 'b') + "Ende", 0604},
    {"sub/tief/leer.txt", "", 0644},
};
const TreeFile kReadOnlyFile = {"nur-lesen/d.txt", "d\n", 0664};
const std::map<std::string, uint32_t> kFolders = {
    {"leer", 0750}, {"sub", 0755}, {"sub/tief", 0700}};
constexpr uint32_t kReadOnlyFolder = 0555;

std::vector<TreeFile> FilesOf(bool readOnlyFolder) {
  std::vector<TreeFile> files = kFiles;
  if (readOnlyFolder) files.push_back(kReadOnlyFile);
  return files;
}

void MakeTree(const fs::path& root, bool readOnlyFolder) {
  fs::create_directories(root);
  for (const auto& [folder, mode] : kFolders) fs::create_directories(root / folder);
  if (readOnlyFolder) fs::create_directories(root / "nur-lesen");
  for (const TreeFile& file : FilesOf(readOnlyFolder)) {
    WriteWhole(root / file.path, file.bytes);
    fs::permissions(root / file.path, fs::perms(file.mode));
  }
  fs::create_symlink("a.txt", root / "verweis");
  fs::create_symlink("sub", root / "ordnerverweis");
  ASSERT_EQ(::mkfifo((root / "rohr").c_str(), 0644), 0);
  for (auto folder = kFolders.rbegin(); folder != kFolders.rend(); ++folder) {
    fs::permissions(root / folder->first, fs::perms(folder->second));
  }
  if (readOnlyFolder) fs::permissions(root / "nur-lesen", fs::perms(kReadOnlyFolder));
}

// The tree as MakeTree leaves it, under prefix.
Snapshot SourceTree(const std::string& prefix, bool readOnlyFolder) {
  Snapshot tree{{prefix + "verweis", "link to a.txt"},
                {prefix + "ordnerverweis", "link to sub"},
                {prefix + "rohr", "pipe"}};
  for (const auto& [folder, mode] : kFolders) tree[prefix + folder] = Folder(mode);
  if (readOnlyFolder) tree[prefix + "nur-lesen"] = Folder(kReadOnlyFolder);
  for (const TreeFile& file : FilesOf(readOnlyFolder)) {
    tree[prefix + file.path] = File(file.mode, file.bytes);
  }
  return tree;
}

// The encrypted tree under prefix: folders with their bits less the umask
// (022 in the tests), files with their read and write bits less it.
Snapshot EncryptedTree(const std::string& prefix, bool withFolders, bool readOnlyFolder) {
  Snapshot tree;
  if (withFolders) {
    for (const auto& [folder, mode] : kFolders) tree[prefix + folder] = Folder(mode & ~022u);
    if (readOnlyFolder) tree[prefix + "nur-lesen"] = Folder(kReadOnlyFolder);
  }
  for (const TreeFile& file : FilesOf(readOnlyFolder)) {
    tree[prefix + file.path + ".zul"] = File(file.mode & 0644, Encrypted(file.bytes));
  }
  return tree;
}

Snapshot Merged(Snapshot a, const Snapshot& b) {
  a.insert(b.begin(), b.end());
  return a;
}

TEST(ZulTrees, ATreeGetsExactlyItsTargetsAndASecondRunChangesNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool outExists;
    std::string targets;  // where the targets go, with its slash
    bool beside;
  };
  const Case cases[] = {
      {"beside the sources", {"encrypt", "-r", "tree"}, false, "tree/", true},
      {"mirrored in a new OUT", {"encrypt", "-r", "-o", "aus", "tree"}, false, "aus/tree/", false},
      {"mirrored in an existing OUT",
       {"encrypt", "-r", "-o", "aus", "tree/"},
       true,
       "aus/tree/",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    // Beside its files, a folder that may not be written gets no targets.
    const bool readOnlyFolder = !c.beside;
    MakeTree(folder.Path("tree"), readOnlyFolder);
    if (c.outExists) fs::create_directory(folder.Path("aus"));
    std::vector<std::string> verbose = c.args;
    verbose.insert(verbose.begin() + 1, "-v");
    const ZulResult first = RunZul(folder.Path(), {verbose, {}});
    EXPECT_EQ(first.status, 0) << first.err;

    Snapshot expected = Merged(SourceTree("tree/", readOnlyFolder),
                               EncryptedTree(c.targets, !c.beside, readOnlyFolder));
    if (!c.beside) {
      expected["aus"] = Folder(0755);
      expected["aus/tree"] = Folder(0755);
    }
    expected["tree"] = Folder(0755);
    EXPECT_EQ(SnapshotOf(folder.Path()), expected);

    std::multiset<std::string> lines = {"tree/verweis: skipped: a symbolic link",
                                        "tree/ordnerverweis: skipped: a symbolic link",
                                        "tree/rohr: skipped: a named pipe"};
    for (const TreeFile& file : FilesOf(readOnlyFolder)) {
      const bool odd = file.path == kNoUtf8;
      const std::string source = odd ? "'tree/" + kNoUtf8Quoted + "'" : "tree/" + file.path;
      const std::string target =
          odd ? "'" + c.targets + kNoUtf8Quoted + ".zul'" : c.targets + file.path + ".zul";
      lines.insert(source + " -> " + target);
    }
    EXPECT_EQ(LinesOf(first.err), lines);

    const Snapshot before = SnapshotOf(folder.Path(), true);
    const ZulResult second = RunZul(folder.Path(), {c.args, {}});
    EXPECT_EQ(second.status, 1) << "refused targets are failures";
    EXPECT_EQ(second.err, "zul: existing targets left as they are: " +
                              std::to_string(FilesOf(readOnlyFolder).size()) +
                              " (-f replaces them, -v names them)\n");
    EXPECT_EQ(SnapshotOf(folder.Path(), true), before);
    if (readOnlyFolder) fs::permissions(folder.Path("tree/nur-lesen"), fs::perms(0755));
  }
}

TEST(ZulTrees, DecryptingTheMirrorGivesTheTreeBackAndTakesOnlyEncryptedNames) {
  TempFolder folder;
  MakeTree(folder.Path("tree"), true);
  ASSERT_EQ(RunZul(folder.Path(), {{"encrypt", "-r", "-o", "aus", "tree"}, {}}).status, 0);
  fs::permissions(folder.Path("aus/tree/nur-lesen"), fs::perms(0755));
  WriteWhole(folder.Path("aus/tree/nur-lesen/notiz.txt"), "kein Ziel");
  fs::permissions(folder.Path("aus/tree/nur-lesen"), fs::perms(kReadOnlyFolder));
  const ZulResult result =
      RunZul(folder.Path(), {{"decrypt", "-r", "-v", "-o", "neu", "aus/tree"}, {}});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(
      LinesOf(result.err)
          .contains("aus/tree/nur-lesen/notiz.txt: skipped: the name does not end in .zul"));

  Snapshot expected;
  for (const auto& [name, line] : SourceTree("", true)) {
    if (line.starts_with("link") || line == "pipe") continue;
    expected[name] = line;
  }
  // A new file takes its source's read and write bits, less the umask.
  expected[kReadOnlyFile.path] = File(0644, kReadOnlyFile.bytes);
  EXPECT_EQ(SnapshotOf(folder.Path("neu/tree")), expected);
  for (const char* mirror : {"aus/tree", "neu/tree", "tree"}) {
    fs::permissions(folder.Path(mirror) / "nur-lesen", fs::perms(0755));
  }
}

// info -r reads the tree as decrypt -r walks it: every file that ends in
// the suffix, one line each in the walk's order (files before subfolders,
// names in byte order), links and other names passed over, nothing
// changed; a foreign file among them is named with its reason.
TEST(ZulTrees, InfoDescribesEveryEncryptedFileOfATreeInTheWalksOrder) {
  TempFolder folder;
  MakeTree(folder.Path("tree"), false);
  ASSERT_EQ(RunZul(folder.Path(), {{"encrypt", "-r", "tree"}, {}}).status, 0);
  WriteWhole(folder.Path("tree/sub/fremd.zul"), "kein Header");
  fs::create_symlink("a.txt.zul", folder.Path("tree/verweis.zul"));
  const Snapshot before = SnapshotOf(folder.Path("tree"), true);

  const ZulResult result = RunZul(folder.Path(), {{"info", "-r", "tree"}, {}});
  EXPECT_EQ(result.status, 1) << "a foreign file is among them";
  EXPECT_EQ(result.err, "");
  const auto line = [](const std::string& shown, size_t plain) {
    return shown + ": version 2.0, automatic, coding type A1, " + std::to_string(plain) +
           (plain == 1 ? " byte plain\n" : " bytes plain\n");
  };
  EXPECT_EQ(result.out, line("tree/.versteckt.zul", 10) + line("tree/a.txt.zul", 13) +
                            line("tree/mit blank.zul", 19) +
                            line("'tree/" + kNoUtf8Quoted + ".zul'", 20) +
                            line("tree/sub/b.txt.zul", 300'004) +
                            "tree/sub/fremd.zul: not a zul file: too short for a header (80 "
                            "bytes)\n" +
                            line("tree/sub/tief/leer.txt.zul", 0));
  EXPECT_EQ(SnapshotOf(folder.Path("tree"), true), before);
}

TEST(ZulTrees, OneUnreadableFileFailsAloneAndTheRestIsDone) {
  TempFolder folder;
  MakeTree(folder.Path("tree"), false);
  ZulRun run{{"encrypt", "-r", "tree"}, {}};
  const fs::path unreadable = fs::canonical(folder.Path("tree/sub/b.txt"));
  run.environment = WithFaults({{"DOMAVEX_FAULT_UNREADABLE", unreadable}});
  const ZulResult result = RunZul(folder.Path(), run);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "zul: tree/sub/b.txt: Permission denied\n");
  Snapshot expected = Merged(SourceTree("tree/", false), EncryptedTree("tree/", false, false));
  expected.erase("tree/sub/b.txt.zul");
  expected["tree"] = Folder(0755);
  EXPECT_EQ(SnapshotOf(folder.Path()), expected);
}

// Two folders of one name mirrored into one OUT, a target that is there
// already and files of every size: the same targets, the same refusals,
// whatever the number of jobs.
void MakeWideTree(const fs::path& root) {
  for (const char* top : {"a/x", "b/x"}) {
    for (int folder = 0; folder < 6; ++folder) {
      const fs::path here = root / top / ("f" + std::to_string(folder));
      fs::create_directories(here);
      for (int file = 0; file < 12; ++file) {
        const size_t size = static_cast<size_t>((folder * 12 + file) * 7919 % 600'000);
        WriteWhole(here / ("d" + std::to_string(file)), std::string(size, static_cast<char>(file)));
      }
    }
  }
  // Only in b: no clash.
  WriteWhole(root / "b/x/f0/nur-in-b", "b allein");
  fs::create_directories(root / "aus/x/f1");
  WriteWhole(root / "aus/x/f1/d3.zul", "schon da");
}

TEST(ZulTrees, OneJobOrEightGiveTheSameTreeAndTheSameMessages) {
  std::map<std::string, Snapshot> trees;
  std::map<std::string, std::multiset<std::string>> messages;
  for (const char* jobs : {"1", "8"}) {
    TempFolder folder;
    MakeWideTree(folder.Path());
    const ZulResult result =
        RunZul(folder.Path(), {{"encrypt", "-r", "-v", "-j", jobs, "-o", "aus", "a/x", "b/x"}, {}});
    EXPECT_EQ(result.status, 1);
    trees[jobs] = SnapshotOf(folder.Path("aus"));
    messages[jobs] = LinesOf(result.err);
  }
  EXPECT_EQ(trees["1"], trees["8"]);
  EXPECT_EQ(messages["1"], messages["8"]);
  EXPECT_EQ(trees["1"].size(), 1u + 6u + 6u * 12u + 1u) << "x, its folders, a's files, b's own";
  const auto& lines = messages["1"];
  EXPECT_TRUE(lines.contains("zul: b/x/f2/d7: aus/x/f2/d7.zul is already the target of a/x/f2/d7"));
  EXPECT_TRUE(lines.contains("zul: a/x/f1/d3: aus/x/f1/d3.zul exists (-f replaces it)"));
  EXPECT_TRUE(lines.contains("b/x/f0/nur-in-b -> aus/x/f0/nur-in-b.zul"));
}

// Reaches the folder name below folder depth times over, one level at a
// time: no path that long could be opened at once.
int OpenDeep(const fs::path& top, int depth) {
  int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
  for (int level = 0; level < depth && fd >= 0; ++level) {
    const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
  }
  return fd;
}

// Removes a chain of depth folders "d" below top, each holding at most the
// files given, from the bottom up.
void RemoveDeep(const fs::path& top, int depth, const std::vector<std::string>& files) {
  int fd = OpenDeep(top, depth);
  for (int level = depth; level >= 0 && fd >= 0; --level) {
    for (const auto& file : files) ::unlinkat(fd, file.c_str(), 0);
    const int above = ::openat(fd, "..", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    if (level > 0) ::unlinkat(above, "d", AT_REMOVEDIR);
    fd = above;
  }
  if (fd >= 0) ::close(fd);
}

TEST(ZulTrees, ADeepTreeNeedsNeitherALongPathNorADescriptorPerLevel) {
  constexpr int kDepth = 2100;  // "d/" that often is longer than any path may be
  TempFolder folder;
  fs::create_directory(folder.Path("tief"));
  {
    int fd = ::open(folder.Path("tief").c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < kDepth; ++level) {
      ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
      const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
      ::close(fd);
      fd = next;
    }
    const int file = ::openat(fd, "unten", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::write(file, "ganz unten", 10), 10);
    ::close(file);
    ::close(fd);
  }
  ZulRun run{{"encrypt", "-r", "-o", "aus", "tief"}, {}};
  run.openFiles = 256;
  const ZulResult result = RunZul(folder.Path(), run);
  EXPECT_EQ(result.status, 0) << result.err.substr(0, 300);
  const int bottom = OpenDeep(folder.Path("aus/tief"), kDepth);
  ASSERT_GE(bottom, 0) << "the mirror reaches the bottom";
  const int target = ::openat(bottom, "unten.zul", O_RDONLY);
  std::string bytes(200, '\0');
  bytes.resize(static_cast<size_t>(std::max<ssize_t>(0, ::read(target, bytes.data(), 200))));
  ::close(target);
  ::close(bottom);
  EXPECT_EQ(bytes, Encrypted("ganz unten"));
  RemoveDeep(folder.Path("aus/tief"), kDepth, {"unten.zul"});
  RemoveDeep(folder.Path("tief"), kDepth, {"unten"});
}

// Every target a run leaves is whole; what it has not finished is gone,
// temporary files included; with --remove, a source has gone only where
// its target is whole. Each write waits a little, so that the signal
// surely comes in the middle; with named temporary files and unnamed ones.
class ZulTreeEnd : public ::testing::TestWithParam<std::tuple<bool, bool>> {};

TEST_P(ZulTreeEnd, SigtermMidTreeLeavesOnlyWholeTargets) {
  const auto [named, remove] = GetParam();
  constexpr int kCount = 80;
  TempFolder folder;
  fs::create_directories(folder.Path("viele/innen"));
  std::map<std::string, std::string> files;
  for (int i = 0; i < kCount; ++i) {
    const std::string name = (i % 2 == 0 ? "viele/" : "viele/innen/") + std::to_string(i);
    files[name] = std::string(70'000, static_cast<char>('A' + i % 26));
    WriteWhole(folder.Path(name), files[name]);
  }
  ZulRun run{{"encrypt", "-r", "-j", "4", "viele"}, {}};
  if (remove) run.args.push_back("--remove");
  std::map<std::string, std::string> faults{{"DOMAVEX_FAULT_WRITE_DELAY_MS", "20"}};
  if (named) faults["DOMAVEX_FAULT_NO_TMPFILE"] = "1";
  run.environment = WithFaults(faults);
  ZulProcess zul(folder.Path(), run);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  const auto anyTarget = [&] {
    for (const auto& entry : files) {
      if (fs::exists(folder.Path(entry.first + ".zul"))) return true;
    }
    return false;
  };
  while (!anyTarget() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(anyTarget()) << "no target within 20 seconds";
  zul.Signal(SIGTERM);
  EXPECT_EQ(zul.Wait().status, 128 + SIGTERM);

  int whole = 0;
  int sourcesLeft = 0;
  for (const auto& [name, plain] : files) {
    const bool target = fs::exists(folder.Path(name + ".zul"));
    const bool source = fs::exists(folder.Path(name));
    if (target) {
      EXPECT_EQ(ReadWhole(folder.Path(name + ".zul")), Encrypted(plain)) << name;
      ++whole;
    }
    if (source) ++sourcesLeft;
    EXPECT_TRUE(source || (remove && target)) << name << ": gone without a whole target";
  }
  EXPECT_GT(whole, 0);
  EXPECT_LT(whole, kCount) << "the run was ended in the middle";
  EXPECT_GT(sourcesLeft, 0);
  for (const char* inner : {"viele", "viele/innen"}) {
    for (const auto& name : NamesIn(folder.Path(inner))) {
      EXPECT_FALSE(name.starts_with(".zul-")) << "a temporary file is left: " << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(TemporaryFilesAndRemove, ZulTreeEnd,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& param) {
                           return std::string(std::get<0>(param.param) ? "Named" : "Unnamed") +
                                  (std::get<1>(param.param) ? "Removing" : "Keeping");
                         });

// The position of the first line from `from` on that is line itself, or
// starts with it when prefix.
size_t Find(const std::vector<std::string>& lines, const std::string& line, size_t from = 0,
            bool prefix = false) {
  for (size_t at = from; at < lines.size(); ++at) {
    if (prefix ? lines[at].starts_with(line) : lines[at] == line) return at;
  }
  return lines.size();
}

std::vector<std::string> LogLines(const fs::path& log) {
  std::vector<std::string> lines;
  std::istringstream in(ReadWhole(log));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One job, whose two files go in one batch: both targets on the disk
// before either takes its name, their folders after, and only then the
// sources moved aside and removed, their folders synced last; each of
// those waits is one sync of the file system for both files. Decrypting
// removes the encrypted files the same way; a file whose target fails
// keeps its source.
TEST(ZulTrees, RemoveTakesASourceOnlyOnceItsTargetIsOnTheDisk) {
  TempFolder folder;
  TempFolder logs;
  fs::create_directories(folder.Path("quelle/sub"));
  WriteWhole(folder.Path("quelle/a.txt"), "erste");
  WriteWhole(folder.Path("quelle/sub/b.txt"), "zweite");
  const fs::path real = fs::canonical(folder.Path());
  ZulRun run{{"encrypt", "-r", "-j", "1", "--remove", "-o", "aus", "quelle"}, {}};
  run.environment = WithFaults({{"DOMAVEX_FAULT_LOG", logs.Path("calls")}});
  ASSERT_EQ(RunZul(folder.Path(), run).status, 0);
  EXPECT_EQ(SnapshotOf(folder.Path()),
            (Snapshot{{"quelle", Folder(0755)},
                      {"quelle/sub", Folder(0755)},
                      {"aus", Folder(0755)},
                      {"aus/quelle", Folder(0755)},
                      {"aus/quelle/a.txt.zul", File(0644, Encrypted("erste"))},
                      {"aus/quelle/sub", Folder(0755)},
                      {"aus/quelle/sub/b.txt.zul", File(0644, Encrypted("zweite"))}}));
  const auto calls = LogLines(logs.Path("calls"));
  std::vector<size_t> syncs;
  for (size_t at = 0; at < calls.size(); ++at) {
    if (calls[at].starts_with("syncfs ")) syncs.push_back(at);
  }
  ASSERT_EQ(syncs.size(), 3u) << "the targets, their folders, the sources' folders";
  for (const auto& [source, target] : {std::pair{"quelle/a.txt", "aus/quelle/a.txt.zul"},
                                       std::pair{"quelle/sub/b.txt", "aus/quelle/sub/b.txt.zul"}}) {
    SCOPED_TRACE(source);
    const size_t placed = Find(calls, "link /proc/self/fd/", 0, true);
    size_t placedHere = calls.size();
    for (size_t at = 0; at < calls.size(); ++at) {
      if (calls[at].ends_with(" " + (real / target).string())) placedHere = at;
    }
    ASSERT_LT(placedHere, calls.size()) << "put in place";
    // Moved aside under a temporary name in its folder, and removed there.
    const fs::path sourceFolder = (real / source).parent_path();
    const size_t aside =
        Find(calls, "rename " + (real / source).string() + " " + sourceFolder.string() + "/.zul-",
             0, true);
    ASSERT_LT(aside, calls.size()) << "moved aside";
    const std::string temporary = calls[aside].substr(calls[aside].rfind(' ') + 1);
    const size_t removed = Find(calls, "unlink " + temporary, aside);
    ASSERT_LT(removed, calls.size()) << "removed";
    EXPECT_LT(syncs[0], placed) << "both targets on the disk before either takes its name";
    EXPECT_GT(syncs[1], placedHere) << "its folder synced after it took its name";
    EXPECT_LT(syncs[1], aside) << "and before its source goes";
    EXPECT_GT(syncs[2], removed) << "the removal made durable";
  }

  fs::remove(logs.Path("calls"));
  ZulRun back{{"decrypt", "-r", "--remove", "aus/quelle"}, {}};
  ASSERT_EQ(RunZul(folder.Path(), back).status, 0);
  EXPECT_EQ(SnapshotOf(folder.Path("aus/quelle")), (Snapshot{{"a.txt", File(0644, "erste")},
                                                             {"sub", Folder(0755)},
                                                             {"sub/b.txt", File(0644, "zweite")}}));

  // Room for the first target alone.
  ZulRun full{{"encrypt", "-r", "-j", "1", "--remove", "aus/quelle"}, {}};
  full.environment = WithFaults({{"DOMAVEX_FAULT_DISK_BYTES", "85"}});
  const ZulResult failed = RunZul(folder.Path(), full);
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err,
            "zul: aus/quelle/sub/b.txt: cannot write aus/quelle/sub/b.txt.zul: No space left on "
            "device\n");
  EXPECT_EQ(SnapshotOf(folder.Path("aus/quelle")),
            (Snapshot{{"a.txt.zul", File(0644, Encrypted("erste"))},
                      {"sub", Folder(0755)},
                      {"sub/b.txt", File(0644, "zweite")}}));
}

// One job tells its lines in the order of the files while their batch
// waits to be made durable: the failure and the note for the files after
// a come after a's line, though they are known before a is done.
TEST(ZulTrees, OneJobKeepsTheOrderOfItsLinesWhileItsBatchWaits) {
  TempFolder folder;
  fs::create_directory(folder.Path("t"));
  for (const char* name : {"a", "b", "c"}) WriteWhole(folder.Path("t") / name, name);
  WriteWhole(folder.Path("t/b.zul"), "alt");
  const ZulResult result =
      RunZul(folder.Path(), {{"encrypt", "-r", "-v", "-j", "1", "--remove", "t"}, {}});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "t/a -> t/a.zul\n"
            "zul: t/b: t/b.zul exists (-f replaces it; a target left by an interrupted --remove "
            "is complete)\n"
            "t/b.zul: skipped: the name ends in .zul\n"
            "t/c -> t/c.zul\n");
  EXPECT_EQ(NamesIn(folder.Path("t")), (std::vector<std::string>{"a.zul", "b", "b.zul", "c.zul"}));
}

// Where the targets go: never into a folder the walk then converts, never
// through a link that stands in the mirror's place; OUT named as a link is
// followed, as the user named it, and made for several folders as for one.
TEST(ZulTrees, TheMirrorIsWhereTheUserNamedItAndNowhereElse) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::vector<std::string> args;
    int status;
    std::string err;
    Snapshot after;
  };
  const auto tree = [](const fs::path& root) {
    fs::create_directory(root / "t");
    WriteWhole(root / "t/x", "x");
  };
  const Case cases[] = {
      {"OUT inside the tree, with a file of its own",
       [&](const fs::path& root) {
         tree(root);
         fs::create_directory(root / "t/out");
         WriteWhole(root / "t/out/alt", "alt");
       },
       {"encrypt", "-r", "-v", "--remove", "-j", "1", "-o", "t/out", "t"},
       0,
       "t/out: skipped: this run writes targets into it\nt/x -> t/out/t/x.zul\n",
       {{"t", Folder(0755)},
        {"t/out", Folder(0755)},
        {"t/out/alt", File(0644, "alt")},
        {"t/out/t", Folder(0755)},
        {"t/out/t/x.zul", File(0644, Encrypted("x"))}}},
      {"OUT a link to a folder",
       [&](const fs::path& root) {
         tree(root);
         fs::create_directory(root / "sicherung");
         fs::create_directory_symlink("sicherung", root / "backup");
       },
       {"encrypt", "-r", "-o", "backup", "t"},
       0,
       "",
       {{"t", Folder(0755)},
        {"t/x", File(0644, "x")},
        {"backup", "link to sicherung"},
        {"sicherung", Folder(0755)},
        {"sicherung/t", Folder(0755)},
        {"sicherung/t/x.zul", File(0644, Encrypted("x"))}}},
      {"a link where the mirror would be",
       [&](const fs::path& root) {
         tree(root);
         fs::create_directory(root / "out");
         fs::create_directory(root / "anderswo");
         fs::create_directory_symlink("../anderswo", root / "out/t");
       },
       {"encrypt", "-r", "-o", "out", "t"},
       1,
       "zul: t: cannot create out/t: Not a directory\n",
       {{"t", Folder(0755)},
        {"t/x", File(0644, "x")},
        {"out", Folder(0755)},
        {"out/t", "link to ../anderswo"},
        {"anderswo", Folder(0755)}}},
      {"two folders into an OUT that is not there yet",
       [&](const fs::path& root) {
         tree(root);
         fs::create_directory(root / "u");
         WriteWhole(root / "u/y", "y");
       },
       {"encrypt", "-r", "-o", "neu", "t", "u"},
       0,
       "",
       {{"t", Folder(0755)},
        {"t/x", File(0644, "x")},
        {"u", Folder(0755)},
        {"u/y", File(0644, "y")},
        {"neu", Folder(0755)},
        {"neu/t", Folder(0755)},
        {"neu/t/x.zul", File(0644, Encrypted("x"))},
        {"neu/u", Folder(0755)},
        {"neu/u/y.zul", File(0644, Encrypted("y"))}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    c.make(folder.Path());
    const ZulResult result = RunZul(folder.Path(), {c.args, {}});
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(SnapshotOf(folder.Path()), c.after);
  }
}

// What a command prints, or nothing when it fails.
std::optional<std::string> Output(const std::string& command) {
  FILE* out = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (out == nullptr) return std::nullopt;
  std::string text;
  char buffer[512];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
  return ::pclose(out) == 0 ? std::optional(text) : std::nullopt;
}

// A user who is not root may not write into a folder without the owner's
// write bit, nor search one without its search bit, even their own: the
// mirror of a read-only folder and of one that may not be searched gets
// its source's mode only once it is filled, the innermost first, and
// OUT's default access list gives no one more than the source folders
// do. Root may do all of it regardless, so root runs zul as nobody. A
// test run by another user cannot walk a source folder of its own that
// may not be searched: there only the read-only one is tried.
TEST(ZulTrees, AnotherUserGetsTheMirrorsModesOnceItIsFilled) {
  const bool root = ::geteuid() == 0;
  if (root && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "running as root without setpriv";
  TempFolder folder;
  fs::create_directories(folder.Path("t/nur-lesen"));
  WriteWhole(folder.Path("t/nur-lesen/f"), "eins");
  if (root) {
    fs::create_directories(folder.Path("t/ohne-suche/innen"));
    WriteWhole(folder.Path("t/ohne-suche/innen/g"), "zwei");
  }
  fs::create_directory(folder.Path("aus"));
  if (root) {
    ASSERT_EQ(::chown(folder.Path("aus").c_str(), 65534, 65534), 0);
  }
  if (!Output("setfacl -d -m u:daemon:rwx '" + folder.Path("aus").string() + "'")) {
    GTEST_SKIP() << "setfacl is missing (package acl) or this file system keeps no access lists";
  }
  if (root) {
    fs::permissions(folder.Path("t/ohne-suche/innen"), fs::perms(0655));
    fs::permissions(folder.Path("t/ohne-suche"), fs::perms(0655));
  }
  fs::permissions(folder.Path("t/nur-lesen"), fs::perms(0555));
  const ZulResult result = RunZul(folder.Path(), {{"encrypt", "-r", "-o", "aus", "t"}, {}, root});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  const auto access = [&](const char* name) {
    return Output("getfacl --omit-header --access '" + folder.Path(name).string() + "'");
  };
  EXPECT_EQ(access("aus/t/nur-lesen"), "user::r-x\ngroup::r-x\nother::r-x\n\n");
  if (root) {
    EXPECT_EQ(access("aus/t/ohne-suche/innen"), "user::rw-\ngroup::r-x\nother::r-x\n\n");
  }
  // The test may look inside once it has opened the folders up again.
  ASSERT_EQ(std::system(("chmod -R u+rwx '" + folder.Path().string() + "'").c_str()), 0);
  EXPECT_EQ(ReadWhole(folder.Path("aus/t/nur-lesen/f.zul")), Encrypted("eins"));
  if (root) {
    EXPECT_EQ(ReadWhole(folder.Path("aus/t/ohne-suche/innen/g.zul")), Encrypted("zwei"));
  }
}

}  // namespace
}  // namespace domavex::test
