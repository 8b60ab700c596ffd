// The one-line progress display on standard error: only on a terminal,
// only for a file that takes longer than about half a second, redrawn a
// few times a second and gone at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace domavex::cli {

class Progress {
 public:
  using Clock = std::chrono::steady_clock;

  Progress(std::string name, std::optional<int64_t> total, bool enabled);
  ~Progress();  // clears the line if it was drawn
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Update(int64_t done);

 private:
  static constexpr auto kQuietStart = std::chrono::milliseconds(500);
  static constexpr auto kRedraw = std::chrono::milliseconds(250);

  std::string name_;
  std::optional<int64_t> total_;
  bool enabled_;
  Clock::time_point start_;
  Clock::time_point lastDrawn_{};
  bool drawn_ = false;
};

// "12.3 MiB" and the like.
std::string ByteCount(double bytes);

}  // namespace domavex::cli
