// The permission bits a target gets, in one place: a converted file is no
// more readable than the file it came from.
#pragma once

#include <cstdint>
#include <optional>

namespace domavex {

struct TargetModes {
  uint32_t create;                // handed to the creation; the umask still applies
  std::optional<uint32_t> exact;  // set afterwards, without the umask, when replacing
};

// A new target takes its source's read and write bits, or 0600 when the
// source is no regular file (standard input, a device). A target that
// replaces an existing file keeps that file's mode less the read and write
// bits the source lacks: narrowed, never widened (execute bits stay).
TargetModes ModesForTarget(std::optional<uint32_t> regularSourceMode,
                           std::optional<uint32_t> replacedMode);

}  // namespace domavex
