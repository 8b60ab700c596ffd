#include "platform/terminal/terminal_quirks.h"

#include <algorithm>

namespace domavex {

TerminalQuirks QuirksFor(std::string_view terminalType) {
  // linux and its variants (linux-16color, linux-basic, ...) all name the
  // console itself.
  const bool console = terminalType == "linux" || terminalType.starts_with("linux-");
  return {console, console};
}

std::string ConsoleBellSetting(int hertz, int milliseconds) {
  return "\x1b[10;" + std::to_string(std::max(hertz, 0)) + "]\x1b[11;" +
         std::to_string(std::clamp(milliseconds, 0, 1999)) + "]";
}

}  // namespace domavex
