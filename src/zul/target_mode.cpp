/*
 * Derives the target's creation mode from its source's, and an exact mode only when a file is
 * replaced.
 */
#include "zul/target_mode.h"

#include "platform/files/file_permissions.h"

namespace domavex::zul {

TargetModes ModesForTarget(std::optional<uint32_t> regularSourceMode,
                           std::optional<uint32_t> replacedMode) {
  const uint32_t passed =
      SourcePermissions(regularSourceMode.value_or(0), regularSourceMode.has_value());
  if (!replacedMode) return {NewFileBits(passed), std::nullopt};
  const uint32_t kept = NarrowedMode(*replacedMode, passed);
  // Masked with kept, so that creation asks for no bit the final mode lacks.
  return {kOwnerOnlyBits & kept, kept};
}

}  // namespace domavex::zul
