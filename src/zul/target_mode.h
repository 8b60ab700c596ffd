// The permission bits of zul's target, by the file layer's rule: a
// converted file is no more readable than the file it came from.
#pragma once

#include <cstdint>
#include <optional>

namespace domavex::zul {

struct TargetModes {
  uint32_t create;                // handed to the creation; the umask still applies
  std::optional<uint32_t> exact;  // set afterwards, without the umask, when replacing
};

// A new target takes its source's read and write bits, or 0600 when the
// source is no regular file (standard input, a device). zul replaces a file
// with a new one, which keeps the old file's mode less every permission bit
// the source lacks, execute included: created private, then given that mode
// before any byte is written.
TargetModes ModesForTarget(std::optional<uint32_t> regularSourceMode,
                           std::optional<uint32_t> replacedMode);

}  // namespace domavex::zul
