#include "cli/progress.h"

#include <cstdio>

#include "platform/files/standard_streams.h"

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

Progress::Progress(std::string name, std::optional<int64_t> total, bool enabled)
    : name_(std::move(name)), total_(total), enabled_(enabled), start_(Clock::now()) {}

Progress::~Progress() {
  if (drawn_) WriteStandardError("\r\033[K");
}

void Progress::Update(int64_t done) {
  if (!enabled_) return;
  const auto now = Clock::now();
  if (now - start_ < kQuietStart || (drawn_ && now - lastDrawn_ < kRedraw)) return;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::string line = "\r\033[K" + name_ + ": " + ByteCount(static_cast<double>(done));
  if (total_ && *total_ > 0) {
    char percent[16];
    std::snprintf(percent, sizeof percent, " (%d%%)", static_cast<int>(done * 100 / *total_));
    line += " of " + ByteCount(static_cast<double>(*total_)) + percent;
  }
  line += ", " + ByteCount(static_cast<double>(done) / seconds) + "/s";
  WriteStandardError(line);
  drawn_ = true;
  lastDrawn_ = now;
}

}  // namespace domavex::cli
