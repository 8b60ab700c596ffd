// The progress line zul draws on a terminal: what it counts, and how it
// is cut to fit a narrow terminal.
#include "zul/progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/messages/messages.h"

namespace domavex::zul {
namespace {

TEST(ZulProgress, TheProgressLineCountsTheInvocation) {
  struct Case {
    ProgressCount count;
    double seconds;
    std::string line;
  };
  // "file" for one found, "files" for any other count, and for one while
  // more may be found.
  const Case cases[] = {
      {{3, 10, false, 2048, std::nullopt}, 2, "3 of 10+ files, 2.0 KiB, 1.0 KiB/s"},
      {{3, 10, true, 2048, std::nullopt}, 2, "3 of 10 files, 2.0 KiB, 1.0 KiB/s"},
      {{0, 1, true, int64_t{3} << 29, int64_t{1} << 31},
       0.5,
       "0 of 1 file, 1.5 GiB of 2.0 GiB (75%), 3.0 GiB/s, 0:01 left"},
      {{1, 1, true, 2048, std::nullopt}, 2, "1 of 1 file, 2.0 KiB, 1.0 KiB/s"},
      {{0, 1, false, 0, std::nullopt}, 2, "0 of 1+ files, 0 B, 0 B/s"},
      {{0, 0, true, 0, std::nullopt}, 2, "0 of 0 files, 0 B, 0 B/s"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressLine(c.count, c.seconds, "."), c.line);
}

// Narrower than the line: the files alone, then as much of them as fits
// short of the last column, so that nothing wraps.
TEST(ZulProgress, TheProgressLineFitsTheTerminal) {
  const ProgressCount count{12, 340, false, 2048, std::nullopt};
  const std::string whole = "12 of 340+ files, 2.0 KiB, 1.0 KiB/s";
  struct Case {
    std::optional<size_t> columns;
    std::string line;
  };
  const Case cases[] = {
      {std::nullopt, whole},     {80, whole},
      {whole.size() + 1, whole}, {whole.size(), "12 of 340+ files"},
      {30, "12 of 340+ files"},  {17, "12 of 340+ files"},
      {16, "12 of 340+ file"},   {1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FittedProgressLine(count, 2, c.columns, "."), c.line) << c.columns.value_or(0);
  }
  // The files alone have their two forms too.
  EXPECT_EQ(FittedProgressLine({0, 1, true, 2048, std::nullopt}, 2, 20, "."), "0 of 1 file");
}

// The decimal mark is the user's LC_NUMERIC's, a comma in German, while
// the program's own numbers (and printf's) keep the C locale's point.
TEST(ZulProgress, TheProgressLineWritesTheLocalesDecimalMark) {
  const std::filesystem::path locales = DOMAVEX_TEST_LOCALES;
  if (!std::filesystem::is_directory(locales / "de_DE.UTF-8")) {
    std::ifstream why(locales / "missing");
    std::string reason;
    std::getline(why, reason);
    GTEST_SKIP() << (reason.empty() ? "the tests' German locale is not built" : reason);
  }
  ::setenv("LOCPATH", locales.c_str(), 1);
  ::unsetenv("LC_ALL");
  ::setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
  const ProgressCount count{0, 1, true, int64_t{3} << 29, int64_t{1} << 31};
  const std::string german = ProgressLine(count, 0.5, NumericDecimalMark());
  ::setenv("LC_NUMERIC", "C", 1);
  const std::string plain = ProgressLine(count, 0.5, NumericDecimalMark());
  ::setenv("LC_ALL", "C", 1);
  EXPECT_EQ(german, "0 of 1 file, 1,5 GiB of 2,0 GiB (75%), 3,0 GiB/s, 0:01 left");
  EXPECT_EQ(plain, "0 of 1 file, 1.5 GiB of 2.0 GiB (75%), 3.0 GiB/s, 0:01 left");
  EXPECT_EQ(ByteCount(100, ","), "100 B");
}

// The clock's own times, none of them the machine's: the line is due after
// the quiet start and then every quarter of a second, and the time left
// is what the rest takes at the rate since the start, shown once it can
// be reckoned and rounded up to a whole second.
TEST(ZulProgress, TheTimeLeftFollowsTheRateOnAVirtualClock) {
  using namespace std::chrono_literals;
  const ProgressClock::Clock::time_point start{};
  ProgressClock clock(start);
  EXPECT_FALSE(clock.Due(start + 499ms));
  EXPECT_TRUE(clock.Due(start + 500ms));
  EXPECT_FALSE(clock.Due(start + 749ms));
  EXPECT_TRUE(clock.Due(start + 750ms));

  constexpr int64_t kMiB = int64_t{1} << 20;
  struct Case {
    int64_t done;
    std::optional<int64_t> inAll;
    std::chrono::milliseconds at;
    std::string line;
  };
  const Case cases[] = {
      {2 * kMiB, 8 * kMiB, 2s, "0 of 1 file, 2.0 MiB of 8.0 MiB (25%), 1.0 MiB/s, 0:06 left"},
      {3 * kMiB, 4 * kMiB, 1001ms, "0 of 1 file, 3.0 MiB of 4.0 MiB (75%), 3.0 MiB/s, 0:01 left"},
      {kMiB, 2 * kMiB, 3599500ms, "0 of 1 file, 1.0 MiB of 2.0 MiB (50%), 291 B/s, 1:00:00 left"},
      {kMiB, 3 * kMiB, 1845500ms, "0 of 1 file, 1.0 MiB of 3.0 MiB (33%), 568 B/s, 1:01:31 left"},
      // Nothing to reckon by: no bytes yet, sizes unknown, all done, or a
      // rate that would take 100 hours or more.
      {0, 8 * kMiB, 2s, "0 of 1 file, 0 B of 8.0 MiB (0%), 0 B/s"},
      {2 * kMiB, std::nullopt, 2s, "0 of 1 file, 2.0 MiB, 1.0 MiB/s"},
      {8 * kMiB, 8 * kMiB, 2s, "0 of 1 file, 8.0 MiB of 8.0 MiB (100%), 4.0 MiB/s"},
      {1, 100 * 3600 + 2, 2s, "0 of 1 file, 1 B of 351.6 KiB (0%), 0 B/s"},
  };
  for (const Case& c : cases) {
    const ProgressCount count{0, 1, true, c.done, c.inAll};
    EXPECT_EQ(ProgressLine(count, clock.Seconds(start + c.at), "."), c.line) << c.at.count();
  }

  // Too narrow for the whole line: the files and the time left come first.
  const ProgressCount count{2, 5, true, 2 * kMiB, 8 * kMiB};
  const double seconds = clock.Seconds(start + 2s);
  struct Fit {
    size_t columns;
    std::string line;
  };
  const Fit fits[] = {
      {80, "2 of 5 files, 2.0 MiB of 8.0 MiB (25%), 1.0 MiB/s, 0:06 left"},
      {40, "2 of 5 files, 0:06 left"},
      {24, "2 of 5 files, 0:06 left"},
      {23, "2 of 5 files"},
      {10, "2 of 5 fi"},
  };
  for (const Fit& fit : fits) {
    EXPECT_EQ(FittedProgressLine(count, seconds, fit.columns, "."), fit.line) << fit.columns;
  }
}

}  // namespace
}  // namespace domavex::zul
