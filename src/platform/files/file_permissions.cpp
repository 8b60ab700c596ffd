#include "platform/files/file_permissions.h"

namespace domavex {

uint32_t SourcePermissions(uint32_t sourceMode, bool regularFile) {
  return regularFile ? sourceMode & kReadWriteBits : kOwnerOnlyBits;
}

uint32_t NarrowedMode(uint32_t targetMode, uint32_t sourcePermissions) {
  const uint32_t lacking = kReadWriteBits & ~sourcePermissions;
  return targetMode & 07777 & ~lacking;
}

}  // namespace domavex
