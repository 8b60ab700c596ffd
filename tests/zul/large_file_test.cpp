// Files large enough that zul converts them with reader threads ahead of
// its writer: the same bytes as the loop of one thread gives, by name and
// on the standard streams, with several jobs, and a full device reported
// as the writer meets it. (The faults of the file system and the end
// signals are tried on them beside small files and streams, in
// file_system_faults_test.cpp and signal_test.cpp.)
#include <gtest/gtest.h>

#include <cstdlib>

#include "zul_runner.h"

namespace domavex::test {
namespace {

namespace fs = std::filesystem;

// Encrypted with A1, the default.
const std::string& LargeEncrypted() {
  static const std::string encrypted = Encrypted(LargePlain(), 2, 0, 1, 1);
  return encrypted;
}

TEST(ZulLargeFiles, ConvertTheSameByNameAndOnTheStandardStreams) {
  TempFolder folder;
  WriteWhole(folder.Path("gross"), LargePlain());
  WriteWhole(folder.Path("gross.zul"), LargeEncrypted());
  struct Case {
    const char* what;
    ZulRun run;
    std::string target;  // empty: standard output
    const std::string& expected;
  };
  const Case cases[] = {
      {"encrypted by name",
       {{"encrypt", "-o", "neu.zul", "gross"}, {}},
       "neu.zul",
       LargeEncrypted()},
      {"decrypted by name", {{"decrypt", "-o", "neu", "gross.zul"}, {}}, "neu", LargePlain()},
      {"standard input to standard output",
       {{"decrypt", "-o", "-", "-"}, LargeEncrypted()},
       "",
       LargePlain()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ZulResult result = RunZul(folder.Path(), c.run);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(c.expected == (c.target.empty() ? result.out : ReadWhole(folder.Path(c.target))))
        << "bytes differ";
    if (!c.target.empty()) fs::remove(folder.Path(c.target));
  }
  EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"gross", "gross.zul"}));
}

// Standard input that another program has read a part of: zul starts
// where it stands, and leaves it behind what it converted.
TEST(ZulLargeFiles, StandardInputStartsWhereItStandsAndIsLeftAtItsEnd) {
  TempFolder folder;
  WriteWhole(folder.Path("gross"), LargePlain());
  const std::string command = "cd '" + folder.Path().string() +
                              "' && { dd bs=1000 count=1 of=/dev/null 2>/dev/null; '" +
                              ZUL_PROGRAM + "' encrypt -o teil.zul -; cat > rest; } < gross";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(ReadWhole(folder.Path("teil.zul")) ==
              Encrypted(LargePlain().substr(1000), 2, 0, 1, 1))
      << "bytes differ";
  EXPECT_EQ(ReadWhole(folder.Path("rest")), "");
}

// One file at a time has the reader threads; the others convert in their
// jobs' own loops meanwhile.
TEST(ZulLargeFiles, SeveralAtOnce) {
  TempFolder folder;
  for (const char* name : {"a", "b", "c"}) WriteWhole(folder.Path(name), LargePlain());
  fs::create_directory(folder.Path("aus"));
  const ZulResult result =
      RunZul(folder.Path(), {{"encrypt", "-j", "3", "-o", "aus", "a", "b", "c"}, {}});
  EXPECT_EQ(result.status, 0) << result.err;
  for (const char* name : {"a.zul", "b.zul", "c.zul"}) {
    EXPECT_TRUE(ReadWhole(folder.Path("aus") / name) == LargeEncrypted()) << name;
  }
}

TEST(ZulLargeFiles, AFullDeviceFailsAtTheFirstWrite) {
  TempFolder folder;
  WriteWhole(folder.Path("gross"), LargePlain());
  const ZulResult result = RunZul(folder.Path(), {{"encrypt", "-o", "/dev/full", "gross"}, {}});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "zul: gross: cannot write /dev/full: No space left on device\n");
  EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"gross"}));
}

}  // namespace
}  // namespace domavex::test
