// The two ways the program ends from deep inside a dialogue. Both are
// caught only at the program entry, which restores the terminal first.
#pragma once

#include <string>

namespace domavex {

// An unguarded file operation failed: "Runtime error N", exit code N.
struct RunTimeError {
  int code;
};

// An orderly end from inside: a signal, the terminal gone, or the end of a
// dialogue that closes the program. The screen is already as it should be
// left; the entry restores the terminal and exits with exitCode.
struct ProgramExit {
  int exitCode;
};

}  // namespace domavex
