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

// "3 of 10 files, 1.2 MiB of 4.0 MiB (30%), 12.5 MiB/s"; the total of
// files has a "+" while more may be found, and the bytes have theirs only
// once all are known. The decimal mark is that of the user's LC_NUMERIC
// ("1,2 MiB" under German), the words those of the catalogue.
std::string ProgressLine(const ProgressCount& count, double seconds);

// The same fitted to a terminal of columns (nothing: as wide as it
// takes), so that a redraw never leaves a wrapped line behind: the whole
// line where it fits, else only the files, else as much of that as fits
// short of the last column.
std::string FittedProgressLine(const ProgressCount& count, double seconds,
                               std::optional<size_t> columns);

// "12.3 MiB" and the like, with decimalMark in place of the point.
std::string ByteCount(double bytes, std::string_view decimalMark);

// When the line is drawn: first after kQuietStart, then every kRedraw.
class ProgressClock {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kQuietStart = std::chrono::milliseconds(500);
  static constexpr auto kRedraw = std::chrono::milliseconds(250);

  ProgressClock() : start_(Clock::now()) {}
  // Whether to draw now; true at most once per kRedraw.
  bool Due(Clock::time_point now);
  double Seconds(Clock::time_point now) const;

 private:
  Clock::time_point start_;
  std::optional<Clock::time_point> lastDrawn_;
};

}  // namespace domavex::zul
