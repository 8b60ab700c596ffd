// How readable a converted file may be: never more than the file it came
// from. Only the read and write bits take part; the umask still applies to
// a file that is created.
#pragma once

#include <cstdint>

namespace domavex {

inline constexpr uint32_t kReadWriteBits = 0666;
// For a source that has no permissions of its own to pass on (a device,
// a pipe, standard input): the owner alone.
inline constexpr uint32_t kOwnerOnlyBits = 0600;

// The bits a source lets its target have: its own read and write bits when
// it is a regular file, kOwnerOnlyBits otherwise.
uint32_t SourcePermissions(uint32_t sourceMode, bool regularFile);

// The mode of an existing target once the read and write bits its source
// lacks are taken away; everything else about it stays.
uint32_t NarrowedMode(uint32_t targetMode, uint32_t sourcePermissions);

}  // namespace domavex
