#include "cli/target_mode.h"

#include "platform/files/file_permissions.h"

namespace domavex::cli {

TargetModes ModesForTarget(std::optional<uint32_t> regularSourceMode,
                           std::optional<uint32_t> replacedMode) {
  const uint32_t allowed =
      SourcePermissions(regularSourceMode.value_or(0), regularSourceMode.has_value());
  if (!replacedMode) return {allowed, std::nullopt};
  const uint32_t kept = NarrowedMode(*replacedMode, allowed);
  return {kOwnerOnlyBits & kept, kept};
}

}  // namespace domavex::cli
