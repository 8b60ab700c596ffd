// How much access a converted file may give: never more than the file it
// came from. A new file takes its source's read and write bits alone (a
// converted file is no program), and the umask still applies to it; an
// existing file that is replaced or rewritten keeps its own bits less every
// bit its source lacks, execute included.
#pragma once

#include <cstdint>

namespace domavex {

inline constexpr uint32_t kReadWriteBits = 0666;
inline constexpr uint32_t kPermissionBits = 0777;
// For a source that has no permissions of its own to pass on (a device,
// a pipe, standard input): the owner alone.
inline constexpr uint32_t kOwnerOnlyBits = 0600;

// The permission bits a source passes on: all of its own (execute
// included) when it is a regular file, kOwnerOnlyBits otherwise.
uint32_t SourcePermissions(uint32_t sourceMode, bool regularFile);

// The bits a new target is created with: the read and write bits of what
// its source passes on.
uint32_t NewFileBits(uint32_t sourcePermissions);

// The mode of an existing target once every permission bit its source
// lacks is taken away. Setuid, setgid and sticky go too: the bytes are
// new, and no source passes those on.
uint32_t NarrowedMode(uint32_t targetMode, uint32_t sourcePermissions);

}  // namespace domavex
