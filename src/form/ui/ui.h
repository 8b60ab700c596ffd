// The text screen toolkit's state: one console, its window stack, the key
// state and the key bar's flags. Every toolkit operation takes it.
#pragma once

#include "form/ui/console.h"
#include "form/ui/key_state.h"
#include "form/ui/output.h"
#include "form/ui/windows.h"

namespace domavex {

struct Ui {
  explicit Ui(TerminalDevice& device) : console(device) {}
  Console console;
  WindowStack windows;
  KeyState keyState = KeyState::Accept;
  KeyBarFlags keyBarFlags;
};

}  // namespace domavex
