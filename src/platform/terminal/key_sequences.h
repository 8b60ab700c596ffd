// The escape sequences of the terminals the program meets (xterm and tmux,
// screen, the Linux console, rxvt, vt100 and vt220), and the PC key of each.
#pragma once

#include <optional>
#include <string_view>

#include "platform/terminal/terminal_device.h"

namespace domavex {

// The key of a complete escape sequence (ESC included). Modifier
// parameters (ESC [ 1 ; 5 A for Ctrl+Up) are ignored: the key is the
// unmodified one. Empty for a sequence no known key sends.
std::optional<PcKey> LookUpSequence(std::string_view sequence);

// True when sequence (ESC included) is complete: a CSI or SS3 sequence up
// to its final byte, or a Linux console function key (ESC [ [ A).
bool IsCompleteSequence(std::string_view sequence);

// True when more bytes could still make sequence a known or well-formed
// one; false means it is broken and is dropped.
bool CanContinueSequence(std::string_view sequence);

}  // namespace domavex
