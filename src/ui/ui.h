// The text screen toolkit's state: one console, its window stack, the key
// state and the key bar's flags. Every toolkit operation takes it.
#pragma once

#include "ui/console.h"
#include "ui/key_state.h"
#include "ui/output.h"
#include "ui/windows.h"

namespace domavex {

struct Ui {
  explicit Ui(TerminalDevice& device) : console(device) {}
  Console console;
  WindowStack windows;
  KeyState keyState = KeyState::Accept;
  KeyBarFlags keyBarFlags;
};

}  // namespace domavex
