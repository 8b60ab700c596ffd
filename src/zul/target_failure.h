// How a failed step of a conversion's target is told: the message is
// about the source, and names the target and what was being done to it;
// standard output is a subject of its own.
#pragma once

#include <optional>
#include <string>

#include "platform/files/stream_files.h"
#include "zul/target_names.h"

namespace domavex::zul {

Failure TargetFailure(const std::string& target, int errnoValue, FileStep step);

// A target that could not take its name: what appeared there meanwhile is
// kept unless -f, and said to have appeared.
Failure PlacingFailure(const std::string& target, int errnoValue);

// A step of the target's: a failure of the file layer names the target.
template <typename Step>
std::optional<Failure> OnTarget(const std::string& target, Step step) {
  try {
    step();
  } catch (const FileError& error) {
    return TargetFailure(target, error.errnoValue, error.step);
  }
  return std::nullopt;
}

}  // namespace domavex::zul
