// The names zul gives the files it works on for a moment: a target being
// written (".zul-PID-TIME-N.tmp") and a converted source set aside to be
// removed (".zul-PID-TIME-N.src.tmp"), in the file's own folder. A name
// tells which of the two it is and which process made it, so that what a
// killed process left can be told from what a running one works on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace domavex {

enum class TemporaryKind {
  Target,    // a new file, not yet complete or not yet under its name
  SetAside,  // a converted source between its move and its removal
};

struct TemporaryName {
  TemporaryKind kind;
  int64_t process;  // the process that made it
};

// A name of the kind in its folder that no other process or job picks:
// this process and the moment, attempt telling apart the rare clash.
std::string NewTemporaryName(TemporaryKind kind, int attempt);

// What name is, when it is of the form the program gives its temporary
// files: what a killed process left, never a file of the user's.
std::optional<TemporaryName> ParseTemporaryName(std::string_view name);
inline bool IsTemporaryName(std::string_view name) { return ParseTemporaryName(name).has_value(); }

// Whether the process that made it has ended, so that nothing works on
// the file any more. Never for this process's own, nor where the system
// cannot tell: a file of a process that still runs is not to be touched.
bool MakerGone(const TemporaryName& name);

// Removes name, a temporary file whose maker is gone, from the folder
// open as folder (or kWorkingFolder); one that is gone already (another
// process removed it) counts as removed. 0, or the system's error number.
int RemoveTemporary(int folder, const std::string& name);

}  // namespace domavex
