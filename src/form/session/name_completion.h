// Tab in the name fields: the name typed so far completed from the folder
// it lies in, as a shell completes a file name.
#pragma once

#include <optional>

#include "platform/text/cp437.h"

namespace domavex {

// text is split at its last "/": the part up to it names the folder
// (relative to the current directory unless it starts with "/"), the rest
// is the start of a name in it. One matching name gives the whole name,
// with "/" after a folder; several give their longest common start. Names
// beginning with "." match only a start beginning with ".", and a name
// that the field cannot keep is passed over: one that would make the text
// longer than width, or one that the end of the edit would change (a
// trailing blank). Nothing when no name matches or the text would not
// grow.
std::optional<Text> CompleteName(const Text& text, int width);

}  // namespace domavex
