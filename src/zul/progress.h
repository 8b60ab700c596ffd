// The one-line progress display of an invocation on standard error: only on a
// terminal, only for an invocation that takes longer than about half a second,
// redrawn a few times a second and gone at the end. One line for the whole
// run, whatever the number of files and jobs: files done of those found,
// the bytes converted, and the rate.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace domavex::zul {

// How far an invocation has come.
struct ProgressCount {
  int64_t filesDone = 0;
  int64_t filesFound = 0;
  bool allFound = false;  // the walk is over: no more files will be found
  int64_t bytesDone = 0;
  std::optional<int64_t> bytesInAll;  // once every file's size is known
};

// "3 of 10 files, 1.2 MiB of 4.0 MiB (30%), 12.5 MiB/s, 0:07 left"; the
// total of files has a "+" while more may be found, the bytes have theirs
// only once all are known, and the time left follows once the bytes done
// give a rate to reckon it by. The decimal mark is that of the user's
// LC_NUMERIC ("1,2 MiB" under German, see NumericDecimalMark), the words
// those of the catalogue.
std::string ProgressLine(const ProgressCount& count, double seconds,
                         const std::string& decimalMark);

// The seconds the rest of the bytes take at the rate so far; nothing
// before every size is known and some bytes are done, at the end, and
// while the rate is so low that the rest would take 100 hours or more.
std::optional<double> SecondsLeft(const ProgressCount& count, double seconds);
// "0:07", "12:05", "1:02:03": minutes and seconds, hours once there are
// any; a part of a second counts as a whole one.
std::string TimeLeft(double seconds);

// The same fitted to a terminal of columns (nothing: as wide as it
// takes), so that a redraw never leaves a wrapped line behind: the whole
// line where it fits, else the files and the time left, else the files
// alone, else as much of them as fits short of the last column.
std::string FittedProgressLine(const ProgressCount& count, double seconds,
                               std::optional<size_t> columns, const std::string& decimalMark);

// "12.3 MiB" and the like, with decimalMark in place of the point.
std::string ByteCount(double bytes, std::string_view decimalMark);

// When the line is drawn: first after kQuietStart, then every kRedraw.
class ProgressClock {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kQuietStart = std::chrono::milliseconds(500);
  static constexpr auto kRedraw = std::chrono::milliseconds(250);

  ProgressClock() : ProgressClock(Clock::now()) {}
  explicit ProgressClock(Clock::time_point start) : start_(start) {}
  // Whether to draw now; true at most once per kRedraw.
  bool Due(Clock::time_point now);
  double Seconds(Clock::time_point now) const;

 private:
  Clock::time_point start_;
  std::optional<Clock::time_point> lastDrawn_;
};

}  // namespace domavex::zul
