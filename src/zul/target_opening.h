// Opening a conversion's target: what is at its name looked at, the
// rules of DecideTarget asked, and the target opened as they say.
#pragma once

#include <optional>
#include <string>

#include "platform/files/stream_files.h"
#include "zul/invocation.h"

namespace domavex::zul {

// Where the target's bytes go: a new file (which may replace one), or a
// stream or device written where it is.
struct TargetPlace {
  bool newFile = false;
  std::optional<FileStatus> replaced;  // the file a new one replaces
};

// Opens the target as DecideTarget says, or gives the outcome that ends
// the conversion here (a refusal, an existing target left as it is).
std::optional<Outcome> OpenTarget(Invocation& invocation, const Conversion& task,
                                  const FileStatus& source, bool encrypting, StreamTarget& target,
                                  TargetPlace& place);

}  // namespace domavex::zul
