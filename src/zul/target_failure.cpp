/*
 * Words a failed target's message from the error number and the step that met it; PlacingFailure
 * treats EEXIST apart and passes other errors on as a failed creation.
 */
#include "zul/target_failure.h"

#include <cerrno>

#include "platform/messages/messages.h"
#include "zul/name_quoting.h"

namespace domavex::zul {

Failure TargetFailure(const std::string& target, int errnoValue, FileStep step) {
  if (target == kStandardStream) return {ErrorText(errnoValue), TargetName(target)};
  const std::string name = Quoted(target);
  const std::string reason = ErrorText(errnoValue);
  switch (step) {
    case FileStep::Create:
      return {TranslatedFormat("cannot create %s: %s", name, reason)};
    case FileStep::Write:
      return {TranslatedFormat("cannot write %s: %s", name, reason)};
    // Both fall to the message after the switch; with no default, a compiler can warn when a new
    // step is not handled.
    case FileStep::Open:
    case FileStep::Read:
      break;
  }
  return {TranslatedFormat("cannot open %s: %s", name, reason)};
}

Failure PlacingFailure(const std::string& target, int errnoValue) {
  if (errnoValue == EEXIST) {
    return {TranslatedFormat("%s appeared during the conversion (-f replaces it)", Quoted(target))};
  }
  return TargetFailure(target, errnoValue, FileStep::Create);
}

}  // namespace domavex::zul
