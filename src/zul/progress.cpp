#include "zul/progress.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/messages/messages.h"

namespace domavex::zul {

std::string ByteCount(double bytes, std::string_view decimalMark) {
  static constexpr const char* kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  size_t unit = 0;
  while (bytes >= 1024 && unit + 1 < std::size(kUnits)) {
    bytes /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, kUnits[unit]);
  std::string count = text;
  // printf writes the C locale's point, the program's LC_NUMERIC.
  if (const size_t point = count.find('.'); point != std::string::npos) {
    count.replace(point, 1, decimalMark);
  }
  return count;
}

namespace {

constexpr double kLongestTimeLeft = 100 * 3600;

std::string FilesFound(const ProgressCount& count) {
  return std::to_string(count.filesFound) + (count.allFound ? "" : "+");
}

// The count that chooses the form of "files": the files found, and more
// than one while more may be found ("1+ files").
uint64_t FilesNoun(const ProgressCount& count) {
  const auto found = static_cast<uint64_t>(count.filesFound);
  return count.allFound ? found : found + 1;
}

}  // namespace

std::optional<double> SecondsLeft(const ProgressCount& count, double seconds) {
  if (!count.bytesInAll || count.bytesDone <= 0 || count.bytesDone >= *count.bytesInAll ||
      seconds <= 0) {
    return std::nullopt;
  }
  const double left = static_cast<double>(*count.bytesInAll - count.bytesDone) * seconds /
                      static_cast<double>(count.bytesDone);
  // A rate that would take longer than this says nothing yet.
  if (left >= kLongestTimeLeft) return std::nullopt;
  return left;
}

std::string TimeLeft(double seconds) {
  const auto whole = static_cast<int64_t>(std::ceil(seconds));
  char text[32];
  if (whole < 3600) {
    std::snprintf(text, sizeof text, "%d:%02d", static_cast<int>(whole / 60),
                  static_cast<int>(whole % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02d:%02d", static_cast<long long>(whole / 3600),
                  static_cast<int>(whole / 60 % 60), static_cast<int>(whole % 60));
  }
  return text;
}

// One message for each form of the line, so that a translation words and
// orders it whole; the numbers take the decimal mark of the user's
// LC_NUMERIC, since only a person reads this line.
std::string ProgressLine(const ProgressCount& count, double seconds, const std::string& mark) {
  const std::string done = std::to_string(count.filesDone);
  const std::string found = FilesFound(count);
  const std::string bytes = ByteCount(static_cast<double>(count.bytesDone), mark);
  const double rate = seconds > 0 ? static_cast<double>(count.bytesDone) / seconds : 0;
  const std::string perSecond = ByteCount(rate, mark);
  if (count.bytesInAll && *count.bytesInAll > 0) {
    const int64_t percent = count.bytesDone * 100 / *count.bytesInAll;
    const std::string all = ByteCount(static_cast<double>(*count.bytesInAll), mark);
    if (const auto left = SecondsLeft(count, seconds)) {
      // TRANSLATORS: as the line below, then the time left (as 0:07,
      // 12:05 or 1:02:03).
      return TranslatedCountFormat("%s of %s file, %s of %s (%s%%), %s/s, %s left",
                                   "%s of %s files, %s of %s (%s%%), %s/s, %s left",
                                   FilesNoun(count), done, found, bytes, all,
                                   std::to_string(percent), perSecond, TimeLeft(*left));
    }
    // TRANSLATORS: files done, files found (with a "+" while more may be
    // found), bytes done, bytes in all, percent, bytes per second; the
    // byte counts come with their units (KiB, MiB, ...). The form follows
    // the files found, "1+" taking that of 2.
    return TranslatedCountFormat("%s of %s file, %s of %s (%s%%), %s/s",
                                 "%s of %s files, %s of %s (%s%%), %s/s", FilesNoun(count), done,
                                 found, bytes, all, std::to_string(percent), perSecond);
  }
  // TRANSLATORS: files done, files found, bytes done, bytes per second.
  return TranslatedCountFormat("%s of %s file, %s, %s/s", "%s of %s files, %s, %s/s",
                               FilesNoun(count), done, found, bytes, perSecond);
}

namespace {

// Characters, as a terminal gives each of them a column.
size_t Columns(const std::string& text) {
  size_t columns = 0;
  for (const char byte : text) columns += (static_cast<uint8_t>(byte) & 0xC0) != 0x80;
  return columns;
}

std::string FirstColumns(const std::string& text, size_t columns) {
  size_t at = 0;
  for (size_t taken = 0; at < text.size(); ++at) {
    if ((static_cast<uint8_t>(text[at]) & 0xC0) != 0x80 && taken++ == columns) break;
  }
  return text.substr(0, at);
}

}  // namespace

std::string FittedProgressLine(const ProgressCount& count, double seconds,
                               std::optional<size_t> columns, const std::string& decimalMark) {
  std::string line = ProgressLine(count, seconds, decimalMark);
  // The last column is left free: a character there makes some terminals
  // wrap at once.
  if (!columns || Columns(line) < *columns) return line;
  const std::string done = std::to_string(count.filesDone);
  if (const auto left = SecondsLeft(count, seconds)) {
    // TRANSLATORS: files done, files found, the time left: the progress
    // line when the terminal is too narrow for the whole of it.
    line = TranslatedCountFormat("%s of %s file, %s left", "%s of %s files, %s left",
                                 FilesNoun(count), done, FilesFound(count), TimeLeft(*left));
    if (Columns(line) < *columns) return line;
  }
  // TRANSLATORS: files done, files found: the progress line when the
  // terminal is too narrow for the whole of it.
  line = TranslatedCountFormat("%s of %s file", "%s of %s files", FilesNoun(count), done,
                               FilesFound(count));
  if (Columns(line) < *columns) return line;
  return FirstColumns(line, *columns > 1 ? *columns - 1 : 0);
}

bool ProgressClock::Due(Clock::time_point now) {
  if (now - start_ < kQuietStart || (lastDrawn_ && now - *lastDrawn_ < kRedraw)) return false;
  lastDrawn_ = now;
  return true;
}

double ProgressClock::Seconds(Clock::time_point now) const {
  return std::chrono::duration<double>(now - start_).count();
}

}  // namespace domavex::zul
