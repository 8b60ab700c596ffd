// A command-line program's standard streams: kept from being taken by
// other files when the caller closed them, written at once, and asked
// whether they are terminals.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace domavex {

// Puts a stand-in on each of the standard descriptors 0 to 2 that is
// closed, before anything else is opened: otherwise the next file opened
// would take its number and be read or written as that stream. The
// stand-in is open the wrong way round (standard input for writing, the
// others for reading), so that using a closed stream still fails with
// EBADF, as it would have.
void GuardStandardDescriptors();

// Whether standard error is a terminal, for a progress display.
bool StandardErrorIsTerminal();
// Whether standard input is a terminal, which gives only what is typed.
bool StandardInputIsTerminal();
// The width of the terminal on standard error as it is now; nothing when
// it tells none.
std::optional<size_t> StandardErrorColumns();
// Writes the bytes to standard error at once, as far as it takes them:
// there is nowhere left to report a failure. A stream that takes nothing
// for now (a non-blocking pipe whose reader is late) is waited for, so
// that no line is lost.
void WriteStandardError(const std::string& text);
// Writes the bytes to standard output at once, waiting as standard error
// does; 0, or the system's error number when they could not all be
// written.
int WriteStandardOutput(const std::string& text);

}  // namespace domavex
