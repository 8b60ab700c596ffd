// What kind of file a name or a descriptor leads to, as far as reading and
// writing it is concerned: a stream that the form's test open and the
// run's open would split between them (a named pipe, a socket), or the
// program's own terminal. Whether a file may keep its reader or writer
// waiting is MayWait, beside the file's status in descriptor.h.
#pragma once

#include <string>

namespace domavex {

// The error number that refuses the named file as a source before it is
// opened (ESPIPE for a named pipe or a socket: it cannot be read from its
// start twice), or 0. Looked at before the open, which would let a
// waiting writer go on and lose what it writes.
int StreamRefusal(const std::string& path);
// The same for a file already opened for reading: EISDIR for a
// directory, ESPIPE for a stream, EBUSY for the program's own terminal.
int SourceRefusal(int fd);
// The terminal the program runs on, under any of its names (its own
// device, /dev/tty, /dev/stdin).
bool IsProgramTerminal(int fd);
// Whether the symbolic link name in the folder open as folder (or
// kWorkingFolder) leads, itself or through the links it leads to, through
// an open descriptor (/dev/stdout, /dev/fd/N, /proc/PID/fd/N): what it
// stands for is someone's open file, to be written where it is.
bool LinkLeadsToDescriptor(int folder, const std::string& name);

}  // namespace domavex
