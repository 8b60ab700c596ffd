/*
 * Pure mask arithmetic on mode bits, with no system calls.
 */
#include "platform/files/file_permissions.h"

namespace domavex {

uint32_t SourcePermissions(uint32_t sourceMode, bool regularFile) {
  return regularFile ? sourceMode & kPermissionBits : kOwnerOnlyBits;
}

uint32_t NewFileBits(uint32_t sourcePermissions) { return sourcePermissions & kReadWriteBits; }

uint32_t NarrowedMode(uint32_t targetMode, uint32_t sourcePermissions) {
  // Target 0664 with source 0750 gives 0640: neither side can add a bit.
  return targetMode & sourcePermissions & kPermissionBits;
}

}  // namespace domavex
