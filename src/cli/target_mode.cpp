#include "cli/target_mode.h"

namespace domavex {
namespace {

constexpr uint32_t kReadWrite = 0666;
constexpr uint32_t kPrivate = 0600;

}  // namespace

TargetModes ModesForTarget(std::optional<uint32_t> regularSourceMode,
                           std::optional<uint32_t> replacedMode) {
  const uint32_t sourceBits = regularSourceMode ? *regularSourceMode & kReadWrite : kPrivate;
  if (!replacedMode) return {sourceBits, std::nullopt};
  const uint32_t kept = *replacedMode & ~(kReadWrite & ~sourceBits) & 07777;
  // Created private, so that no one else can open it before it has its
  // final bits.
  return {kPrivate & kept, kept};
}

}  // namespace domavex
