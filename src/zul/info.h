// zul info: one line per file on what its header says, or why it is not
// one of this format's files.
#pragma once

#include <string>

#include "platform/files/end_signals.h"

namespace domavex::zul {

// The line for one file (without the newline), its name quoted where it
// holds control characters; throws FileError when the file cannot be read.
// ours tells whether it is a file of this format. A file of this format
// gets its line in English under every locale, for the scripts that read
// it; the reason a file is not one is in the user's language.
std::string DescribeFile(const std::string& path, EndSignals& signals, bool& ours);
// The same for name in the folder open as folder (or kWorkingFolder), a
// link followed only when followLink, shown as shown.
std::string DescribeFileAt(int folder, const std::string& name, bool followLink,
                           const std::string& shown, EndSignals& signals, bool& ours);

}  // namespace domavex::zul
