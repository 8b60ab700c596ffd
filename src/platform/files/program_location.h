// Where the running program's executable lies, so that files shipped with
// it can be found beside it.
#pragma once

#include <string>

namespace domavex {

// The directory of the running executable, without a trailing slash; empty
// when the system does not tell.
std::string ProgramDirectory();

}  // namespace domavex
