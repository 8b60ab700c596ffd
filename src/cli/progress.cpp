#include "cli/progress.h"

#include <cstdio>

#include "platform/messages/messages.h"

namespace domavex::cli {

std::string ByteCount(double bytes) {
  static constexpr const char* kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  size_t unit = 0;
  while (bytes >= 1024 && unit + 1 < std::size(kUnits)) {
    bytes /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, kUnits[unit]);
  return text;
}

std::string ProgressLine(const RunCount& count, double seconds) {
  const std::string found = std::to_string(count.filesFound) + (count.allFound ? "" : "+");
  std::string line = TranslatedFormat("%s of %s files", std::to_string(count.filesDone), found);
  const std::string done = ByteCount(static_cast<double>(count.bytesDone));
  if (count.bytesInAll && *count.bytesInAll > 0) {
    const int64_t percent = count.bytesDone * 100 / *count.bytesInAll;
    line += ", " + TranslatedFormat("%s of %s (%s%%)", done,
                                    ByteCount(static_cast<double>(*count.bytesInAll)),
                                    std::to_string(percent));
  } else {
    line += ", " + done;
  }
  const double rate = seconds > 0 ? static_cast<double>(count.bytesDone) / seconds : 0;
  return line + ", " + ByteCount(rate) + "/s";
}

bool ProgressClock::Due(Clock::time_point now) {
  if (now - start_ < kQuietStart || (lastDrawn_ && now - *lastDrawn_ < kRedraw)) return false;
  lastDrawn_ = now;
  return true;
}

double ProgressClock::Seconds(Clock::time_point now) const {
  return std::chrono::duration<double>(now - start_).count();
}

}  // namespace domavex::cli
