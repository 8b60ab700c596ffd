// Where the running program's executable lies, so that files shipped with
// it can be found beside it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace domavex {

// The directory of the running executable, without a trailing slash; empty
// when the system does not tell.
std::string ProgramDirectory();

// Where a file or folder shipped with the program is looked for, in order:
// besideName beside the program (a build folder), then installedPath, the
// place the installed tree gives it as seen from the program
// (../share/...), so that an install or an unpacked package finds its own
// wherever it lies. None without a program directory.
std::vector<std::string> ShippedPlaces(const std::string& programDirectory,
                                       std::string_view besideName, std::string_view installedPath);

}  // namespace domavex
