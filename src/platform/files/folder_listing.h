// The names in a folder, for completing a name the user types. Names come
// back in code page 437 as the field shows them. A name that code page 437
// cannot spell is left out, and so is one with a control character, which
// the screen would show as some other glyph.
#pragma once

#include <vector>

#include "platform/text/cp437.h"

namespace domavex {

struct FolderEntry {
  Text name;
  bool isFolder = false;  // a directory, or a link to one
  bool operator==(const FolderEntry&) const = default;
};

// The entries of the folder named as the user typed it (relative to the
// current directory unless it starts with "/"; empty names the current
// directory), "." and ".." left out, in no particular order. Empty when
// the folder cannot be read.
std::vector<FolderEntry> ListFolder(const Text& folder);

}  // namespace domavex
